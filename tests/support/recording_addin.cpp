/*
 * An add-in that appends a journal line for each call the base class forwards to it and answers
 * with one shared, settable bool. The journal and the answer are function statics shared by every
 * instance. live points at the most recently constructed instance. GetProperty returns the
 * journal, a service sweep or the last setup, so a host-side test can read them through the
 * property interface. RunServiceSweep calls each base-class service once with fixed arguments and
 * turns each call's success and outputs into one line.
 */
#include "tests/support/recording_addin.h"

#include "platform/text.h"
#include "probe-addin/module_globals.h"

namespace {

// Set by every constructor, so a second instance replaces the first here.
RecordingAddIn* live = nullptr;

std::string Utf8(const std::u16string& text) {
    return platform::Utf16ToUtf8(text);
}

}  // namespace

RecordingAddIn::RecordingAddIn(CcvProbeSystemConnection* connection)
    : CcvProbeAddInBase2(connection) {
    live = this;
    Note("created kind " + std::to_string(GetInstrumentKind()) + " system2 " +
         std::to_string(System2Available()));
}

RecordingAddIn::~RecordingAddIn() {
    Note("destroyed");
    // Cleared only when this is still the live instance, so destroying an older instance leaves a
    // newer one in place.
    if (live == this) live = nullptr;
}

// A function static: one journal for the whole program that outlives every instance;
// HostFixture::SetUp clears it before each test.
std::vector<std::string>& RecordingAddIn::Journal() {
    static std::vector<std::string> journal;
    return journal;
}

RecordingAddIn* RecordingAddIn::Live() {
    return live;
}

// Returned by reference so tests and SetProperty("Answer") can change what every later call
// returns, on every instance.
bool& RecordingAddIn::Answer() {
    static bool answer = true;
    return answer;
}

// Each line notes whether the call ran in this library's module state.
void RecordingAddIn::Note(const std::string& line) {
    // A call that reached the add-in without this library's module state set gets the suffix, so a
    // test can find it in the journal.
    const bool inModule = platform::CurrentModuleState() == &ThisModuleState();
    Journal().push_back(inModule ? line : line + " (outside module state)");
}

bool RecordingAddIn::Connect(std::int32_t module) {
    Note("Connect " + std::to_string(module));
    return Answer();
}
void RecordingAddIn::Activate(bool active) {
    Note(std::string("Activate ") + (active ? "1" : "0"));
}
// Notes first, then deletes itself, so "Destroy" precedes the destructor's "destroyed". Nothing
// may touch the object after this call.
void RecordingAddIn::Destroy() {
    Note("Destroy");
    delete this;
}
void RecordingAddIn::OnMenuCommand(std::int32_t menu) {
    Note("OnMenuCommand " + std::to_string(menu));
}
void RecordingAddIn::SetInstanceName(const std::u16string& name) {
    Note("SetInstanceName " + Utf8(name));
}
bool RecordingAddIn::AttachModule(std::int32_t module) {
    Note("AttachModule " + std::to_string(module));
    return Answer();
}
void RecordingAddIn::DetachModule(std::int32_t module) {
    Note("DetachModule " + std::to_string(module));
}
void RecordingAddIn::NotifyValue(std::int32_t value) {
    Note("NotifyValue " + std::to_string(value));
}
bool RecordingAddIn::SetSetup(const std::u16string& setup) {
    Note("SetSetup " + Utf8(setup));
    // Kept so GetProperty("Echo") can return it unchanged.
    lastSetup_ = setup;
    return Answer();
}
bool RecordingAddIn::SetProperty(const std::u16string& name, const std::u16string& value) {
    Note("SetProperty " + Utf8(name) + "=" + Utf8(value));
    // Only "1" sets the shared answer true; any other value sets it false. The new value is also
    // this call's result, so Answer=0 returns false.
    if (name == u"Answer") Answer() = value == u"1";
    return Answer();
}
bool RecordingAddIn::GetProperty(const std::u16string& name, std::u16string& value) {
    // Ends every line with a newline: entries "a" and "b" give "a\nb\n", converted to UTF-16.
    auto join = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return platform::Utf8ToUtf16(text);
    };
    // Served before Note, so reading the journal does not add a line to it; every other name is
    // noted first.
    if (name == u"Journal") {
        value = join(Journal());
        return true;
    }
    Note("GetProperty " + Utf8(name));
    if (name == u"ServiceSweep") {
        value = join(RunServiceSweep(*this));
        return true;
    }
    if (name == u"Echo") {
        value = lastSetup_;
        return true;
    }
    // Names not handled above go to the base class, which decides the value and result.
    return CcvProbeAddInBase2::GetProperty(name, value);
}
bool RecordingAddIn::SaveState() {
    Note("SaveState");
    return Answer();
}
bool RecordingAddIn::RestoreState() {
    Note("RestoreState");
    return Answer();
}
bool RecordingAddIn::QueryOption(std::int32_t value) {
    Note("QueryOption " + std::to_string(value));
    return Answer();
}
bool RecordingAddIn::QueryOption2(std::int32_t value) {
    Note("QueryOption2 " + std::to_string(value));
    return Answer();
}
void RecordingAddIn::NotifyValue2(std::int32_t value) {
    Note("NotifyValue2 " + std::to_string(value));
}
void RecordingAddIn::NotifyEvent() {
    Note("NotifyEvent");
}

// Each line is the service name, " true" or " false", then its outputs: numbers after a space,
// bools as " yes" or " no", strings in quotes. A SystemOp1 that succeeds and leaves x at 11 gives
// "SystemOp1 true 11".
std::vector<std::string> RunServiceSweep(const CcvProbeAddInBase2& a) {
    std::vector<std::string> lines;
    auto put = [&](const char* name, bool ok, const std::string& extra = {}) {
        lines.push_back(std::string(name) + (ok ? " true" : " false") + extra);
    };
    auto n = [](std::int32_t v) { return " " + std::to_string(v); };
    auto b = [](bool v) { return std::string(v ? " yes" : " no"); };
    auto s = [](const std::u16string& v) { return " \"" + Utf8(v) + "\""; };
    std::int32_t x = 0, y = 0;
    bool f = false;
    // Outputs start from known values, so an untouched string shows as "unchanged" and an
    // untouched number as the value set before its call.
    std::u16string t = u"unchanged";
    // Each vector starts with one entry, so the printed size shows whether a call kept it, emptied
    // it or filled it.
    std::vector<Record26> r26{{u"keep", u"", 0, false}};
    std::vector<Record39> r39{{}};
    std::vector<Record48> r48{{u"keep", 0}};
    std::vector<LabelRecord> labels{{u"keep", u"", {}, 0}};
    // One fixed label record, passed in to SystemOp51 and as the first element to SystemOp52.
    const LabelRecord record{u"L1", u"T1", {{1, 2}, {3, 4}}, 99};
    std::uint8_t byte = 0;

    bool ok = false;
    // Each in/out integer is reset before its call to a value that names the call, so one left
    // unwritten is recognisable.
    x = 11;
    ok = a.SystemOp1(x);
    put("SystemOp1", ok, n(x));
    t = u"unchanged";
    ok = a.GetInstanceName(u"Probe", t);
    put("GetInstanceName", ok, s(t));
    x = 3;
    ok = a.AddMenuItem(u"Item", x);
    put("AddMenuItem", ok, n(x));
    ok = a.ReportMessage(1, 2, u"message");
    put("ReportMessage", ok);
    x = 5;
    ok = a.SystemOp5(x, u"five", true);
    put("SystemOp5", ok, n(x));
    ok = a.SystemOp6(u"six");
    put("SystemOp6", ok);
    ok = a.SystemOp7(false, u"seven", 7, -7);
    put("SystemOp7", ok);
    f = false;
    ok = a.SystemOp8(f, u"eight", 8);
    put("SystemOp8", ok, b(f));
    f = false;
    ok = a.SystemOp9(f);
    put("SystemOp9", ok, b(f));
    ok = a.SystemOp10(10);
    put("SystemOp10", ok);
    ok = a.StoreString(u"key", u"value");
    put("StoreString", ok);
    ok = a.SystemOp12(u"twelve", 12);
    put("SystemOp12", ok);
    ok = a.StoreLong(u"number", 13);
    put("StoreLong", ok);
    ok = a.SystemOp14(u"fourteen", 14, 41);
    put("SystemOp14", ok);
    ok = a.SystemOp15(u"fifteen", 15, 51);
    put("SystemOp15", ok);
    ok = a.SystemOp16(u"sixteen", true);
    put("SystemOp16", ok);
    t = u"unchanged";
    ok = a.LoadString(u"key", t);
    put("LoadString", ok, s(t));
    x = 18;
    ok = a.SystemOp18(u"eighteen", x);
    put("SystemOp18", ok, n(x));
    x = 19;
    ok = a.LoadLong(u"number", x);
    put("LoadLong", ok, n(x));
    ok = a.SystemOp20(u"twenty", 20);
    put("SystemOp20", ok);
    ok = a.SystemOp21(u"twentyone", 21);
    put("SystemOp21", ok);
    f = false;
    ok = a.SystemOp22(u"twentytwo", f);
    put("SystemOp22", ok, b(f));
    ok = a.SystemOp23(u"twentythree");
    put("SystemOp23", ok);
    ok = a.ExecuteCommand(u"Command", u"Argument");
    put("ExecuteCommand", ok);
    t = u"unchanged";
    ok = a.GetSystemString(u"InstrumentType", t);
    put("GetSystemString", ok, s(t));
    ok = a.SystemOp26(r26);
    put("SystemOp26", ok, n(static_cast<std::int32_t>(r26.size())));
    ok = a.SystemOp27(27);
    put("SystemOp27", ok);
    ok = a.SystemOp28(28);
    put("SystemOp28", ok);
    ok = a.SystemOp29(29, u"twentynine");
    put("SystemOp29", ok);
    ok = a.SystemOp30(30, u"thirty", u"ytriht");
    put("SystemOp30", ok);
    t = u"unchanged";
    ok = a.SystemOp31(31, u"thirtyone", t);
    put("SystemOp31", ok, s(t));
    x = 32;
    ok = a.SystemOp32(-32, x);
    put("SystemOp32", ok, n(x));
    ok = a.SystemOp33(33, u"thirtythree");
    put("SystemOp33", ok);
    ok = a.SetModuleString(34, u"Name", u"Value");
    put("SetModuleString", ok);
    t = u"unchanged";
    ok = a.SystemOp35(35, u"thirtyfive", t);
    put("SystemOp35", ok, s(t));
    x = 36;
    ok = a.SystemOp36(-36, x);
    put("SystemOp36", ok, n(x));
    x = 37;
    ok = a.SystemOp37(-37, x);
    put("SystemOp37", ok, n(x));
    ok = a.SystemOp38(38);
    put("SystemOp38", ok);
    ok = a.SystemOp39(39, r39);
    put("SystemOp39", ok, n(static_cast<std::int32_t>(r39.size())));
    f = false;
    ok = a.SystemOp40(40, 4, f);
    put("SystemOp40", ok, b(f));
    x = 41;
    ok = a.SystemOp41(-41, 4, x);
    put("SystemOp41", ok, n(x));
    x = 42;
    ok = a.SystemOp42(-42, 4, x);
    put("SystemOp42", ok, n(x));
    x = 43;
    y = 34;
    ok = a.SystemOp43(-43, 4, x, y);
    put("SystemOp43", ok, n(x) + n(y));
    ok = a.SystemOp44(44, 4);
    put("SystemOp44", ok);
    ok = a.SystemOp45(45, 5);
    put("SystemOp45", ok);
    ok = a.SystemOp46(46, 6, u"a", u"b", u"c", u"d");
    put("SystemOp46", ok);
    ok = a.SystemOp47(47, 7, 74, u"fortyseven");
    put("SystemOp47", ok);
    ok = a.SystemOp48(48, r48);
    put("SystemOp48", ok, n(static_cast<std::int32_t>(r48.size())));
    x = 49;
    ok = a.SystemOp49(-49, u"forty", u"nine", x);
    put("SystemOp49", ok, n(x));
    ok = a.SystemOp50(50, 5);
    put("SystemOp50", ok);
    x = 51;
    ok = a.SystemOp51(-51, 1, record, x);
    put("SystemOp51", ok, n(x));
    ok = a.SystemOp52(52, 2, {record, {u"L2", u"", {}, 5}});
    put("SystemOp52", ok);
    ok = a.SystemOp53(53, 3, 35);
    put("SystemOp53", ok);
    ok = a.GetModuleLabels(54, 0, labels);
    put("GetModuleLabels", ok, n(static_cast<std::int32_t>(labels.size())));
    ok = a.SystemOp55(55, 5);
    put("SystemOp55", ok);
    ok = a.SystemOp56(56, 6, 65);
    put("SystemOp56", ok);
    ok = a.SystemOp57(57, 7, 75);
    put("SystemOp57", ok);
    x = 58;
    ok = a.SystemOp58(-58, 8, x, 85);
    put("SystemOp58", ok, n(x));
    ok = a.SystemOp59(59, u"fiftynine");
    put("SystemOp59", ok);
    ok = a.SystemOp60(60, 6, 66);
    put("SystemOp60", ok);
    x = 61;
    ok = a.SystemOp61(-61, 1, x, 610);
    put("SystemOp61", ok, n(x));
    x = 62;
    // The second SystemOp61 overload writes through pointers; its line is named SystemOp61b to
    // keep it apart from the one above.
    ok = a.SystemOp61(-62, 0x12, 0x34, &x, &byte);
    put("SystemOp61b", ok, n(x) + n(byte));

    ok = a.System2Op1(1, -1);
    put("System2Op1", ok);
    // r26 goes in as SystemOp26 left it, not reset, so this size follows from both calls.
    ok = a.System2Op2(r26);
    put("System2Op2", ok, n(static_cast<std::int32_t>(r26.size())));
    ok = a.System2Op3(3);
    put("System2Op3", ok);
    ok = a.System2Op4(4);
    put("System2Op4", ok);
    ok = a.System2Op5(5, u"five");
    put("System2Op5", ok);
    ok = a.System2Op6(6, u"six", u"xis");
    put("System2Op6", ok);
    t = u"unchanged";
    ok = a.System2Op7(7, u"seven", t);
    put("System2Op7", ok, s(t));
    x = 8;
    ok = a.System2Op8(-8, x);
    put("System2Op8", ok, n(x));
    ok = a.System2Op9();
    put("System2Op9", ok);
    t = u"unchanged";
    ok = a.System2Op10(t);
    put("System2Op10", ok, s(t));
    f = false;
    ok = a.System2Op11(f);
    put("System2Op11", ok, b(f));
    x = 12;
    ok = a.System2Op12(u"twelve", u"evlewt", x);
    put("System2Op12", ok, n(x));
    return lines;
}
