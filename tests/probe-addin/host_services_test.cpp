// The host services: every argument's conversion, the out-value rules under every way a host can
// answer, record lists, and the instrument kind read at construction.
#include <algorithm>

#include "tests/support/host_fixture.h"
#include "tests/support/sweep_expectations.h"

namespace {

using Lines = std::vector<std::string>;

// Helpers shared by the service tests: Sweep drives every service through the live add-in, HostLog
// turns the host's recorded calls into text lines, and Line picks one service's result out of a
// sweep.
class HostServices : public HostFixture {
protected:
    // Connects, then sweeps every service once; the journal and call log start after Connect.
    Lines Sweep() {
        platform::com_ptr<IcvProbeAddIn> c = Connected();
        // The call log is cleared only after Connect, so calls made while the add-in is built
        // (such as its GetSystemString query) do not appear in the log compared below.
        host.ClearCalls();
        Lines lines = RunServiceSweep(*RecordingAddIn::Live());
        // Behaviours are cleared before Disconnect, so a mode set by a test does not change how
        // the disconnect itself is answered.
        host.ClearBehaviours();
        c->Disconnect();
        return lines;
    }
    Lines HostLog() const {
        Lines lines;
        for (const probehost::HostCall& call : host.Calls())
            lines.push_back(call.Line());
        return lines;
    }
    // rfind at position 0 is a prefix test, and the trailing space stops "SystemOp6" from matching
    // "SystemOp61b ...". A missing service gives a readable placeholder, so EXPECT_EQ prints a
    // useful mismatch.
    static std::string Line(const Lines& lines, const std::string& service) {
        for (const std::string& line : lines)
            if (line.rfind(service + " ", 0) == 0) return line;
        return "(no line for " + service + ")";
    }
};

// SetSweepState gives the host the values the expected lines assume. The add-in's lines are
// compared as a whole, while the host log is compared call by call, so a mismatch names the first
// differing call.
TEST_F(HostServices, EveryServiceConvertsItsArgumentsAndResults) {
    SetSweepState(host);
    const Lines lines = Sweep();
    EXPECT_EQ(lines, kSweepAddInLines);
    const Lines log = HostLog();
    EXPECT_EQ(log.size(), kSweepHostLines.size());
    // The bound is the shorter length, so a length mismatch is reported once by the check above
    // and the loop never indexes past either vector.
    for (std::size_t i = 0; i < std::min(log.size(), kSweepHostLines.size()); ++i)
        EXPECT_EQ(log[i], kSweepHostLines[i]);
}

// One way the host can answer, together with the sweep lines it should produce.
struct ModeCase {
    // Installed as the host's default for every service during the sweep.
    Behaviour behaviour;
    const char* name;
    bool plainResult;  // what every service without a rule of its own answers
    Lines rows;        // services with rules of their own
};

// By name: without it the test names are printed as the struct's raw bytes, padding included.
void PrintTo(const ModeCase& mode, std::ostream* out) {
    *out << mode.name;
}

// The service fixture with a ModeCase parameter, run once for each of the four modes instantiated
// below.
class HostServiceModes : public HostServices, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(HostServiceModes, OutValuesFollowTheFlagAndTheHResult) {
    const ModeCase& mode = GetParam();
    SetSweepState(host);
    host.SetDefaultBehaviour(mode.behaviour);
    const Lines lines = Sweep();
    // An assertion rather than an expectation, so the checks below run only when every service
    // produced a line.
    ASSERT_EQ(lines.size(), kSweepAddInLines.size());
    // Each row with a rule of its own must equal that service's sweep line exactly.
    for (const std::string& row : mode.rows) {
        // The service name is the text before the first space, e.g. "SystemOp61b false 1062 52"
        // gives "SystemOp61b".
        const std::string service = row.substr(0, row.find(' '));
        EXPECT_EQ(Line(lines, service), row);
    }
    for (const std::string& line : lines) {
        const std::string service = line.substr(0, line.find(' '));
        // A service counts as ruled when any row starts with its name and a space.
        const bool ruled =
            std::any_of(mode.rows.begin(), mode.rows.end(),
                        [&](const std::string& r) { return r.rfind(service + " ", 0) == 0; });
        if (!ruled) {
            // For the remaining services only the flag is checked: the word must come right after
            // the name. For "SystemOp6 true", find(" true") is 9, which equals the length of
            // "SystemOp6".
            EXPECT_EQ(line.find(mode.plainResult ? " true" : " false"), service.size()) << line;
        }
    }
}

// In/out longs are written back whatever the HRESULT; out texts need flag 1 (GetInstanceName and
// op 10 of IcvProbeSystem2 need only a successful HRESULT); out booleans follow the host's value.
INSTANTIATE_TEST_SUITE_P(
    AllModes, HostServiceModes,
    ::testing::Values(
        ModeCase{Behaviour::Refuse,
                 "Refuse",
                 false,
                 {"SystemOp1 false 1011", "GetInstanceName false \"Probe\"",
                  "LoadString false \"unchanged\"", "LoadLong false 19", "SystemOp22 false yes",
                  "SystemOp26 false 0", "GetModuleLabels false 1", "System2Op10 false \"\"",
                  "SystemOp61b false 1062 52"}},
        ModeCase{Behaviour::FlagMinusOne,
                 "FlagMinusOne",
                 true,
                 {"SystemOp1 true 1011", "GetInstanceName true \"Probe\"",
                  "LoadString true \"unchanged\"", "GetSystemString true \"unchanged\"",
                  "SystemOp31 true \"unchanged\"", "System2Op7 true \"unchanged\"",
                  "SystemOp8 true no", "SystemOp22 true yes", "SystemOp26 true 1",
                  "GetModuleLabels true 2", "System2Op10 true \"\""}},
        ModeCase{Behaviour::Fail,
                 "Fail",
                 false,
                 {"SystemOp1 false 1011", "GetInstanceName false \"\"",
                  "LoadString false \"unchanged\"", "SystemOp43 false 1043 1034",
                  "SystemOp26 false 0", "SystemOp48 false 1", "System2Op10 false \"\""}},
        ModeCase{Behaviour::NoOutText,
                 "NoOutText",
                 true,
                 {"GetInstanceName true \"Probe\"", "LoadString true \"\"", "SystemOp26 false 0",
                  "SystemOp39 false 0", "SystemOp48 false 1", "GetModuleLabels false 1",
                  "System2Op2 false 0", "System2Op10 true \"\""}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// The first block uses an add-in with no connection. Every service answers false and leaves its
// out values at their starting values. The second block connects a host that does not offer
// IcvProbeSystem2.
TEST_F(HostServices, WithoutConnectionOrService2NothingIsCalled) {
    {
        // Scoped, so the unconnected add-in is gone before the fixture's own connection is made.
        RecordingAddIn unconnected(nullptr);
        const Lines lines = RunServiceSweep(unconnected);
        for (const std::string& line : lines)
            EXPECT_NE(line.find(" false"), std::string::npos) << line;
        EXPECT_EQ(Line(lines, "SystemOp1"), "SystemOp1 false 11") << "out parameters untouched";
        EXPECT_EQ(Line(lines, "GetInstanceName"), "GetInstanceName false \"unchanged\"");
        EXPECT_EQ(Line(lines, "SystemOp26"), "SystemOp26 false 1") << "the list is not cleared";
        EXPECT_EQ(Line(lines, "SystemOp61b"), "SystemOp61b false 62 0") << "the byte is not stored";
    }
    // Without IcvProbeSystem2, the System2 services answer false and leave their outputs alone,
    // while System services such as SystemOp6 still succeed.
    host.offerSystem2 = false;
    const Lines lines = Sweep();
    EXPECT_TRUE(host.CallsOf(Service::System2, 1).empty());
    EXPECT_EQ(Line(lines, "System2Op8"), "System2Op8 false 8");
    EXPECT_EQ(Line(lines, "System2Op10"), "System2Op10 false \"unchanged\"");
    EXPECT_EQ(Line(lines, "SystemOp6"), "SystemOp6 true");
}

TEST_F(HostServices, RecordListsCopyEveryFieldAndFreeTheHostsArrays) {
    // Field values chosen to cover empty texts, negative numbers and both booleans.
    host.records26 = {{u"a", u"b", 7, true}, {u"c", u"", -1, false}};
    host.records39 = {{1, 2, 3, 4, false, u"t"}};
    host.records48 = {{u"w", 9}};
    host.moduleLabels[3] = {{u"CLK", u"", {{1, 2}, {-3, 4}}, 5}, {u"DATA", u"x", {}, 0}};
    host.moduleLabels[4] = {};
    platform::com_ptr<IcvProbeAddIn> c = Connected();
    const RecordingAddIn& addIn = *RecordingAddIn::Live();

    // r26 starts with an entry of its own, and afterwards it equals the host's list exactly, so
    // SystemOp26 replaces the list. SystemOp48 below instead keeps the existing "old" entry and
    // appends the host's records.
    std::vector<Record26> r26{{u"old", u"", 0, false}};
    EXPECT_TRUE(addIn.SystemOp26(r26));
    EXPECT_EQ(r26, host.records26);
    std::vector<Record39> r39;
    EXPECT_TRUE(addIn.SystemOp39(1, r39));
    EXPECT_EQ(r39, host.records39);
    std::vector<Record48> r48{{u"old", 1}};
    EXPECT_TRUE(addIn.SystemOp48(1, r48));
    EXPECT_EQ(r48, (std::vector<Record48>{{u"old", 1}, {u"w", 9}}));

    // GetModuleLabels appends: "kept" stays at index 0, and module 3's two labels land at indices
    // 1 and 2.
    std::vector<LabelRecord> labels{{u"kept", u"", {}, 0}};
    EXPECT_TRUE(addIn.GetModuleLabels(3, 0, labels));
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1], host.moduleLabels[3][0]);
    EXPECT_EQ(labels[2], host.moduleLabels[3][1]);
    // Module 4 has an empty list, so the call succeeds and adds nothing; the size stays 3.
    EXPECT_TRUE(addIn.GetModuleLabels(4, 0, labels)) << "zero records in a non-null array";
    EXPECT_EQ(labels.size(), 3u);
    EXPECT_FALSE(addIn.GetModuleLabels(5, 0, labels)) << "an unknown module is refused";
    // NoOutText on System op 54 makes the host answer this call with a null array. The call then
    // fails and the list is left at three entries.
    host.SetBehaviour(Service::System, 54, Behaviour::NoOutText);
    EXPECT_FALSE(addIn.GetModuleLabels(3, 0, labels)) << "a null array fails";
    EXPECT_EQ(labels.size(), 3u);
    host.ClearBehaviours();

    // Records the add-in sends stay its own; their value field is not taken from the record.
    const LabelRecord sent{u"L", u"T", {{1, 2}}, 42};
    // Receives SystemOp51's out value; its result is not checked here.
    std::int32_t v = 0;
    EXPECT_TRUE(addIn.SystemOp51(1, 2, sent, v));
    EXPECT_TRUE(addIn.SystemOp52(1, 2, {sent, sent}));
    EXPECT_TRUE(addIn.SystemOp52(1, 2, {}));
    // Three records in all: one from SystemOp51, two from the first SystemOp52, and none from the
    // empty list.
    ASSERT_EQ(host.receivedLabels.size(), 3u);
    // The host sees 0 in the value field, not the 42 the sent record carries.
    EXPECT_EQ(host.receivedLabels[2], (LabelRecord{u"L", u"T", {{1, 2}}, 0}));
    c->Disconnect();
}

TEST_F(HostServices, InstrumentKindFromInstrumentType) {
    struct Row {
        const char16_t* type;  // null: the host has no answer
        std::string created;
        std::size_t systemStringCalls;
    };
    // "LogicAnalyzer" gives kind 0 and "MSO" gives kind 1, which also triggers a second
    // GetSystemString query for "GetSystemRootKey". Lower-case "mso" and a missing answer both
    // give -1, so the match is case-sensitive.
    for (const Row& row :
         {Row{u"LogicAnalyzer", "created kind 0 system2 1", 1},
          Row{u"MSO", "created kind 1 system2 1", 2}, Row{u"mso", "created kind -1 system2 1", 1},
          Row{nullptr, "created kind -1 system2 1", 1}}) {
        SCOPED_TRACE(row.created);
        if (row.type)
            host.systemStrings[u"InstrumentType"] = row.type;
        else
            host.systemStrings.erase(u"InstrumentType");
        // Calls and journal are cleared for each row, so the front journal line and the call count
        // belong to this row's construction only.
        host.ClearCalls();
        AddInJournal().clear();
        platform::com_ptr<IcvProbeAddIn> c = Connected();
        EXPECT_EQ(AddInJournal().front(), row.created);
        // System op 25 carries the GetSystemString queries, whose name is the first argument.
        const auto calls = host.CallsOf(Service::System, 25);
        ASSERT_EQ(calls.size(), row.systemStringCalls);
        EXPECT_EQ(calls[0].args[0], "\"InstrumentType\"");
        if (calls.size() > 1) {
            EXPECT_EQ(calls[1].args[0], "\"GetSystemRootKey\"");
        }
        c->Disconnect();
    }
}

// The two-argument ReportMessage reaches the host with code 0 and the kind and text unchanged.
TEST_F(HostServices, ReportMessageShortFormPassesCodeZero) {
    platform::com_ptr<IcvProbeAddIn> c = Connected();
    EXPECT_TRUE(RecordingAddIn::Live()->ReportMessage(1, u"XML string is not well formed."));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].kind, 1);
    EXPECT_EQ(host.messages[0].code, 0);
    EXPECT_EQ(host.messages[0].text, u"XML string is not well formed.");
    c->Disconnect();
}

// The same string is passed as both input and output. With NoOutText on System op 2, the call
// succeeds and the string still reads "Probe"; once the host answers normally, "Probe 2" is
// written into it.
TEST_F(HostServices, InstanceNameMayAliasItsResult) {
    platform::com_ptr<IcvProbeAddIn> c = Connected();
    host.SetBehaviour(Service::System, 2, Behaviour::NoOutText);
    std::u16string name = u"Probe";
    EXPECT_TRUE(RecordingAddIn::Live()->GetInstanceName(name, name));
    EXPECT_EQ(name, u"Probe");
    host.ClearBehaviours();
    host.instanceName = u"Probe 2";
    EXPECT_TRUE(RecordingAddIn::Live()->GetInstanceName(name, name));
    EXPECT_EQ(name, u"Probe 2");
    c->Disconnect();
}

}  // namespace
