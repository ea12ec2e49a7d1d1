#include "tests/support/recording_addin.h"

#include "platform/text.h"
#include "probe-addin/module_globals.h"

namespace {

RecordingAddIn* live = nullptr;

std::string Utf8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

}  // namespace

RecordingAddIn::RecordingAddIn(CcvProbeSystemConnection* connection)
    : CcvProbeAddInBase2(connection) {
    live = this;
    Note("created kind " + std::to_string(GetInstrumentKind()) + " system2 " +
         std::to_string(System2Available()));
}

RecordingAddIn::~RecordingAddIn() {
    Note("destroyed");
    if (live == this) live = nullptr;
}

std::vector<std::string>& RecordingAddIn::Journal() {
    static std::vector<std::string> journal;
    return journal;
}

RecordingAddIn* RecordingAddIn::Live() { return live; }

bool& RecordingAddIn::Answer() {
    static bool answer = true;
    return answer;
}

// Each line notes whether the call ran in this library's module state.
void RecordingAddIn::Note(const std::string& line) {
    const bool inModule = platform::CurrentModuleState() == &ThisModuleState();
    Journal().push_back(inModule ? line : line + " (outside module state)");
}

bool RecordingAddIn::Connect(std::int32_t module) {
    Note("Connect " + std::to_string(module));
    return Answer();
}
void RecordingAddIn::Activate(bool active) { Note(std::string("Activate ") + (active ? "1" : "0")); }
void RecordingAddIn::Destroy() {
    Note("Destroy");
    delete this;
}
void RecordingAddIn::OnMenuCommand(std::int32_t menu) { Note("OnMenuCommand " + std::to_string(menu)); }
void RecordingAddIn::SetInstanceName(const std::u16string& name) { Note("SetInstanceName " + Utf8(name)); }
bool RecordingAddIn::AttachModule(std::int32_t module) {
    Note("AttachModule " + std::to_string(module));
    return Answer();
}
void RecordingAddIn::DetachModule(std::int32_t module) { Note("DetachModule " + std::to_string(module)); }
void RecordingAddIn::NotifyValue(std::int32_t value) { Note("NotifyValue " + std::to_string(value)); }
bool RecordingAddIn::SetSetup(const std::u16string& setup) {
    Note("SetSetup " + Utf8(setup));
    lastSetup_ = setup;
    return Answer();
}
bool RecordingAddIn::SetProperty(const std::u16string& name, const std::u16string& value) {
    Note("SetProperty " + Utf8(name) + "=" + Utf8(value));
    if (name == u"Answer") Answer() = value == u"1";
    return Answer();
}
bool RecordingAddIn::GetProperty(const std::u16string& name, std::u16string& value) {
    auto join = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return platform::Utf8ToUtf16(text);
    };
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
void RecordingAddIn::NotifyValue2(std::int32_t value) { Note("NotifyValue2 " + std::to_string(value)); }
void RecordingAddIn::NotifyEvent() { Note("NotifyEvent"); }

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
    std::u16string t = u"unchanged";
    std::vector<Record26> r26{{u"keep", u"", 0, false}};
    std::vector<Record39> r39{{}};
    std::vector<Record48> r48{{u"keep", 0}};
    std::vector<LabelRecord> labels{{u"keep", u"", {}, 0}};
    const LabelRecord record{u"L1", u"T1", {{1, 2}, {3, 4}}, 99};
    std::uint8_t byte = 0;

    x = 11; put("SystemOp1", a.SystemOp1(x), n(x));
    t = u"unchanged"; put("GetInstanceName", a.GetInstanceName(u"Probe", t), s(t));
    x = 3; put("AddMenuItem", a.AddMenuItem(u"Item", x), n(x));
    put("ReportMessage", a.ReportMessage(1, 2, u"message"));
    x = 5; put("SystemOp5", a.SystemOp5(x, u"five", true), n(x));
    put("SystemOp6", a.SystemOp6(u"six"));
    put("SystemOp7", a.SystemOp7(false, u"seven", 7, -7));
    f = false; put("SystemOp8", a.SystemOp8(f, u"eight", 8), b(f));
    f = false; put("SystemOp9", a.SystemOp9(f), b(f));
    put("SystemOp10", a.SystemOp10(10));
    put("StoreString", a.StoreString(u"key", u"value"));
    put("SystemOp12", a.SystemOp12(u"twelve", 12));
    put("StoreLong", a.StoreLong(u"number", 13));
    put("SystemOp14", a.SystemOp14(u"fourteen", 14, 41));
    put("SystemOp15", a.SystemOp15(u"fifteen", 15, 51));
    put("SystemOp16", a.SystemOp16(u"sixteen", true));
    t = u"unchanged"; put("LoadString", a.LoadString(u"key", t), s(t));
    x = 18; put("SystemOp18", a.SystemOp18(u"eighteen", x), n(x));
    x = 19; put("LoadLong", a.LoadLong(u"number", x), n(x));
    put("SystemOp20", a.SystemOp20(u"twenty", 20));
    put("SystemOp21", a.SystemOp21(u"twentyone", 21));
    f = false; put("SystemOp22", a.SystemOp22(u"twentytwo", f), b(f));
    put("SystemOp23", a.SystemOp23(u"twentythree"));
    put("ExecuteCommand", a.ExecuteCommand(u"Command", u"Argument"));
    t = u"unchanged"; put("GetSystemString", a.GetSystemString(u"InstrumentType", t), s(t));
    put("SystemOp26", a.SystemOp26(r26), n(static_cast<std::int32_t>(r26.size())));
    put("SystemOp27", a.SystemOp27(27));
    put("SystemOp28", a.SystemOp28(28));
    put("SystemOp29", a.SystemOp29(29, u"twentynine"));
    put("SystemOp30", a.SystemOp30(30, u"thirty", u"ytriht"));
    t = u"unchanged"; put("SystemOp31", a.SystemOp31(31, u"thirtyone", t), s(t));
    x = 32; put("SystemOp32", a.SystemOp32(-32, x), n(x));
    put("SystemOp33", a.SystemOp33(33, u"thirtythree"));
    put("SetModuleString", a.SetModuleString(34, u"Name", u"Value"));
    t = u"unchanged"; put("SystemOp35", a.SystemOp35(35, u"thirtyfive", t), s(t));
    x = 36; put("SystemOp36", a.SystemOp36(-36, x), n(x));
    x = 37; put("SystemOp37", a.SystemOp37(-37, x), n(x));
    put("SystemOp38", a.SystemOp38(38));
    put("SystemOp39", a.SystemOp39(39, r39), n(static_cast<std::int32_t>(r39.size())));
    f = false; put("SystemOp40", a.SystemOp40(40, 4, f), b(f));
    x = 41; put("SystemOp41", a.SystemOp41(-41, 4, x), n(x));
    x = 42; put("SystemOp42", a.SystemOp42(-42, 4, x), n(x));
    x = 43; y = 34; put("SystemOp43", a.SystemOp43(-43, 4, x, y), n(x) + n(y));
    put("SystemOp44", a.SystemOp44(44, 4));
    put("SystemOp45", a.SystemOp45(45, 5));
    put("SystemOp46", a.SystemOp46(46, 6, u"a", u"b", u"c", u"d"));
    put("SystemOp47", a.SystemOp47(47, 7, 74, u"fortyseven"));
    put("SystemOp48", a.SystemOp48(48, r48), n(static_cast<std::int32_t>(r48.size())));
    x = 49; put("SystemOp49", a.SystemOp49(-49, u"forty", u"nine", x), n(x));
    put("SystemOp50", a.SystemOp50(50, 5));
    x = 51; put("SystemOp51", a.SystemOp51(-51, 1, record, x), n(x));
    put("SystemOp52", a.SystemOp52(52, 2, {record, {u"L2", u"", {}, 5}}));
    put("SystemOp53", a.SystemOp53(53, 3, 35));
    put("GetModuleLabels", a.GetModuleLabels(54, 0, labels), n(static_cast<std::int32_t>(labels.size())));
    put("SystemOp55", a.SystemOp55(55, 5));
    put("SystemOp56", a.SystemOp56(56, 6, 65));
    put("SystemOp57", a.SystemOp57(57, 7, 75));
    x = 58; put("SystemOp58", a.SystemOp58(-58, 8, x, 85), n(x));
    put("SystemOp59", a.SystemOp59(59, u"fiftynine"));
    put("SystemOp60", a.SystemOp60(60, 6, 66));
    x = 61; put("SystemOp61", a.SystemOp61(-61, 1, x, 610), n(x));
    x = 62; put("SystemOp61b", a.SystemOp61(-62, 0x12, 0x34, &x, &byte), n(x) + n(byte));

    put("System2Op1", a.System2Op1(1, -1));
    put("System2Op2", a.System2Op2(r26), n(static_cast<std::int32_t>(r26.size())));
    put("System2Op3", a.System2Op3(3));
    put("System2Op4", a.System2Op4(4));
    put("System2Op5", a.System2Op5(5, u"five"));
    put("System2Op6", a.System2Op6(6, u"six", u"xis"));
    t = u"unchanged"; put("System2Op7", a.System2Op7(7, u"seven", t), s(t));
    x = 8; put("System2Op8", a.System2Op8(-8, x), n(x));
    put("System2Op9", a.System2Op9());
    t = u"unchanged"; put("System2Op10", a.System2Op10(t), s(t));
    f = false; put("System2Op11", a.System2Op11(f), b(f));
    x = 12; put("System2Op12", a.System2Op12(u"twelve", u"evlewt", x), n(x));
    return lines;
}
