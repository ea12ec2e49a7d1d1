// Every host-facing operation of the add-in against every way the host can let it down: each host
// service the add-in calls refusing, answering -1, failing or returning no out value, and a host
// object that lacks IcvProbeSystem or IcvProbeSystem2. One instance per cell, so the fixture's
// TearDown proves for each that nothing leaked, no host reference is left and the library may
// be unloaded. What each cell must answer and report comes from the rules below.
#include <cstdio>
#include <string>
#include <vector>

#include "host/dialog/dialog_user.h"
#include "tests/vantrel/vantrel_fixture.h"
#include "ui/styles.h"

namespace {

using probehost::DialogUser;

enum class Op {
    Connect,
    RestoreFromEmptyHost,
    RestoreSavedState,
    SetSetup,
    SetSetupBroken,
    GetProperty,
    SaveState,
    AttachDetach,
    MenuThenOk,
    HelpWithoutKey,
    HelpWithoutFile,
    HelpWithFile,
    Disconnect,
    FinalRelease,
};

const char* const kOpNames[] = {"Connect",        "RestoreFromEmptyHost", "RestoreSavedState",
                                "SetSetup",       "SetSetupBroken",       "GetProperty",
                                "SaveState",      "AttachDetach",         "MenuThenOk",
                                "HelpWithoutKey", "HelpWithoutFile",      "HelpWithFile",
                                "Disconnect",     "FinalRelease"};

// The IcvProbeSystem services the add-in calls.
enum Slot : int {
    GetInstanceName = 2,
    AddMenuItem = 3,
    ReportMessage = 4,
    StoreString = 11,
    StoreLong = 13,
    LoadString = 17,
    LoadLong = 19,
    ExecuteCommand = 24,
    GetSystemString = 25,
    SetModuleString = 34,
    GetModuleLabels = 54,
};

const std::pair<Slot, const char*> kServices[] = {
    {GetSystemString, "GetSystemString"}, {GetInstanceName, "GetInstanceName"},
    {AddMenuItem, "AddMenuItem"},         {ReportMessage, "ReportMessage"},
    {StoreString, "StoreString"},         {StoreLong, "StoreLong"},
    {LoadString, "LoadString"},           {LoadLong, "LoadLong"},
    {ExecuteCommand, "ExecuteCommand"},   {SetModuleString, "SetModuleString"},
    {GetModuleLabels, "GetModuleLabels"}};

const std::pair<Behaviour, const char*> kModes[] = {{Behaviour::Refuse, "Refuse"},
                                                    {Behaviour::FlagMinusOne, "FlagMinusOne"},
                                                    {Behaviour::Fail, "Fail"},
                                                    {Behaviour::NoOutText, "NoOutText"}};

enum class HostKind { Whole, NoSystem, NoSystem2 };

struct Cell {
    Op op;
    HostKind kind = HostKind::Whole;
    int slot = 0;  // the failing service; 0: none
    Behaviour mode = Behaviour::Accept;
    std::string name;
};

void PrintTo(const Cell& cell, std::ostream* out) {
    *out << cell.name;
}

std::vector<Cell> AllCells() {
    std::vector<Cell> cells;
    for (int o = 0; o < static_cast<int>(std::size(kOpNames)); ++o) {
        const Op op = static_cast<Op>(o);
        const std::string opName = kOpNames[o];
        cells.push_back({op, HostKind::Whole, 0, Behaviour::Accept, opName + "_Accepted"});
        for (const auto& [slot, service] : kServices)
            for (const auto& [mode, modeName] : kModes)
                cells.push_back(
                    {op, HostKind::Whole, slot, mode, opName + "_" + service + "_" + modeName});
        cells.push_back({op, HostKind::NoSystem, 0, Behaviour::Accept, opName + "_NoSystem"});
        cells.push_back({op, HostKind::NoSystem2, 0, Behaviour::Accept, opName + "_NoSystem2"});
    }
    return cells;
}

// ---- The rules ----

// Whether a service call counts as yes: a refused or failed call does not, a flag of -1 does, and
// so does a call without out value, except a list service that returns no records.
bool Answers(const Cell& cell, int slot) {
    if (cell.slot != slot) return true;
    switch (cell.mode) {
        case Behaviour::Refuse:
        case Behaviour::Fail:
            return false;
        case Behaviour::NoOutText:
            return slot != GetModuleLabels;
        default:
            return true;
    }
}

// Whether a saved or system text reaches the add-in: only with a flag of exactly 1 and a text.
bool Delivers(const Cell& cell, int slot) {
    return cell.slot != slot || cell.mode == Behaviour::Accept;
}

// The instance name is the host's whenever the call succeeds and carries one, whatever the flag.
bool NameArrives(const Cell& cell) {
    return cell.slot != GetInstanceName ||
           (cell.mode != Behaviour::Fail && cell.mode != Behaviour::NoOutText);
}

constexpr LONG kNoFlag = -99;  // the operation has no out flag

const char kNotWellFormed[] = R"m("XML string is not well formed.")m";
const char kParseFailed[] = R"m("Failed to parse setup information")m";
const char kMenuFailed[] = R"m("Could not create menu item (Operation)")m";
const char kNoHelpPath[] =
    R"m("Help file information not found in registry.\nCan not display help.\n")m";
const char kNoHelpFile[] = R"m("Help file not found, can not display help.\n\n")m";

struct Expected {
    HRESULT hr = S_OK;
    LONG flag = kNoFlag;
    std::vector<std::string> messages;  // reported with ReportMessage, whatever the host answers
    int moduleValues = 0;               // SetModuleString calls: each push sends two
    int dialogs = 0;
    int commands = 0;  // ExecuteCommand calls
};

Expected Rule(const Cell& cell) {
    Expected e;
    if (cell.kind == HostKind::NoSystem) {
        // No connection: the start is refused and every later call finds no add-in.
        switch (cell.op) {
            case Op::Connect:
            case Op::RestoreFromEmptyHost:
            case Op::RestoreSavedState:
                e.hr = E_FAIL;
                e.flag = 0;
                break;
            case Op::Disconnect:
            case Op::FinalRelease:
                break;
            case Op::SetSetup:
            case Op::SetSetupBroken:
            case Op::GetProperty:
            case Op::SaveState:
            case Op::AttachDetach:
                e.hr = E_UNEXPECTED;
                e.flag = 0;
                break;
            default:
                e.hr = E_UNEXPECTED;
        }
        return e;
    }
    switch (cell.op) {
        case Op::Connect:
            e.flag = Answers(cell, AddMenuItem);
            if (!e.flag) e.messages = {kMenuFailed};
            break;
        case Op::RestoreFromEmptyHost:
            e.flag = 0;
            e.messages = {kNotWellFormed};
            break;
        case Op::RestoreSavedState:
            e.flag = Answers(cell, LoadString) && Answers(cell, LoadLong) &&
                     Delivers(cell, LoadString) && Answers(cell, SetModuleString);
            if (!Delivers(cell, LoadString)) {
                e.messages = {kNotWellFormed};
            } else {
                e.moduleValues = 2;
                if (!Answers(cell, SetModuleString)) e.messages = {kParseFailed};
            }
            break;
        case Op::SetSetup:
            e.flag = Answers(cell, SetModuleString);
            e.moduleValues = 2;
            if (!e.flag) e.messages = {kParseFailed};
            break;
        case Op::SetSetupBroken:
            e.flag = 0;
            e.messages = {kNotWellFormed};
            break;
        case Op::GetProperty:
            e.flag = 1;
            break;
        case Op::SaveState:
            e.flag = Answers(cell, StoreString) && Answers(cell, StoreLong);
            break;
        case Op::AttachDetach:
            e.flag = 0;
            break;
        case Op::MenuThenOk:
            e.dialogs = 1;
            e.moduleValues = 2;
            break;
        case Op::HelpWithoutKey:
            e.dialogs = 1;
            e.messages = {kNoHelpPath};
            break;
        case Op::HelpWithoutFile:
            e.dialogs = 1;
            e.messages = {kNoHelpFile};
            break;
        case Op::HelpWithFile:
            e.dialogs = 1;
            e.commands = 1;
            break;
        case Op::Disconnect:
        case Op::FinalRelease:
            e.moduleValues = 2;  // the reset
            break;
    }
    return e;
}

// ---- Running a cell ----

constexpr LONG kModule = 7;
constexpr LONG kMenu = 1001;  // the first handle the host hands out
constexpr int kHelpButton = 9;

class FaultMatrix : public VantrelFixture, public ::testing::WithParamInterface<Cell> {
protected:
    void FailService(const Cell& cell) {
        if (cell.slot) host.SetBehaviour(Service::System, cell.slot, cell.mode);
    }

    std::u16string HelpFile() const {
        return platform::Utf8ToUtf16(::testing::TempDir() + "fault_matrix.chm");
    }

    // Runs the dialog that `call` opens: OK, or Help and then Cancel.
    int WithDialog(const std::function<void()>& call, bool help) {
        return probehost::WatchDialogs(call, [&](DialogUser& user) {
            if (help) {
                EXPECT_TRUE(user.Click(kHelpButton));
            }
            EXPECT_TRUE(user.Click(help ? IDCANCEL : IDOK));
        });
    }
};

TEST_P(FaultMatrix, AnswersReportsAndLeavesNothingBehind) {
    const Cell& cell = GetParam();
    const Op op = cell.op;
    const Expected expected = Rule(cell);
    host.instanceName = u"Probe 1";
    host.moduleLabels[kModule] = {{u"CLK", u"", {}, 0}, {u"DATA0", u"", {{1, 2}}, 0}};
    if (op == Op::RestoreSavedState) {
        host.savedStrings = {{u"TurboModeInstanceName", u"Probe 1"},
                             {u"ProbeBaseName", u"Base"},
                             {u"ProbeModuleName", u"Module"},
                             {u"Vantrel", kDefaultSetup}};
        host.savedLongs = {{u"PreferencesMenuHandle", kMenu}, {u"ModuleHandle", kModule}};
    }
    if (op == Op::HelpWithoutFile || op == Op::HelpWithFile) {
        const std::u16string path = op == Op::HelpWithFile ? HelpFile() : HelpFile() + u".gone";
        ASSERT_TRUE(platform::WriteRegistryString(HKEY_CLASSES_ROOT, ClassKey() + u"\\HelpFileName",
                                                  u"", path));
        if (op == Op::HelpWithFile) {
            FILE* file = std::fopen(platform::Utf16ToUtf8(path).c_str(), "wb");
            ASSERT_TRUE(file);
            std::fclose(file);
        }
    }

    // The interfaces are offered or not when the host connects; a service fails from the start
    // for the operations that start the connection, otherwise from the operation on.
    host.offerSystem = cell.kind != HostKind::NoSystem;
    host.offerSystem2 = cell.kind != HostKind::NoSystem2;
    const bool restoring = op == Op::RestoreFromEmptyHost || op == Op::RestoreSavedState;
    const bool starting = restoring || op == Op::Connect;
    if (starting) FailService(cell);
    platform::com_ptr<IcvProbeAddIn> c = CreateConnection();
    ASSERT_TRUE(c);
    LONG flag = kNoFlag;
    HRESULT hr = restoring ? c->ConnectAndRestore(&flag, host.Object())
                           : c->Connect(&flag, host.Object(), kModule);
    if (!starting) {
        ASSERT_EQ(hr, cell.kind == HostKind::NoSystem ? E_FAIL : S_OK);
        FailService(cell);
        host.ClearCalls();
        flag = kNoFlag;
        hr = S_OK;
    }
    if (starting && hr == S_OK && op == Op::Connect) {
        EXPECT_EQ(created->Settings().TurboModeInstanceName, NameArrives(cell) ? u"Probe 1" : u"");
    }

    int dialogs = 0;
    switch (op) {
        case Op::SetSetup:
            hr = c->SetSetup(&flag, HostText(u"<Properties><SpecialTurboModeInfo "
                                             u"TurboTriggerMode='1'/></Properties>"));
            break;
        case Op::SetSetupBroken:
            hr = c->SetSetup(&flag, HostText(u"<Properties><SpecialTurboModeInfo>"));
            break;
        case Op::GetProperty: {
            // An out value the connection must leave alone unless it found the property.
            const platform::unique_bstr before(platform::AllocBstr(u"untouched"));
            BSTR raw = before.get();
            hr = c->GetProperty(&flag, HostText(u"GetAllSetup"), &raw);
            const platform::unique_bstr answer(raw == before.get() ? nullptr : raw);
            EXPECT_EQ(platform::BstrText(raw), flag ? kDefaultSetup : u"untouched");
            break;
        }
        case Op::SaveState:
            hr = c->SaveState(&flag);
            break;
        case Op::AttachDetach:
            hr = c->AttachModule(&flag, kModule + 1);
            EXPECT_EQ(c->DetachModule(kModule + 1), expected.hr);
            break;
        case Op::MenuThenOk:
            dialogs = WithDialog([&] { hr = c->OnMenuCommand(kMenu); }, false);
            break;
        case Op::HelpWithoutKey:
        case Op::HelpWithoutFile:
        case Op::HelpWithFile:
            dialogs = WithDialog([&] { hr = c->Activate(0); }, true);
            break;
        case Op::Disconnect:
            hr = c->Disconnect();
            break;
        case Op::FinalRelease:
            c.reset();
            break;
        default:
            break;
    }

    EXPECT_EQ(hr, expected.hr);
    EXPECT_EQ(flag, expected.flag);
    EXPECT_EQ(dialogs, expected.dialogs);
    std::vector<std::string> messages;
    int moduleValues = 0, commands = 0;
    for (const probehost::HostCall& call : host.Calls()) {
        if (call.service != Service::System) continue;
        if (call.slot == ReportMessage) {
            EXPECT_EQ(call.args[0], "1") << "every message is reported with kind 1";
            messages.push_back(call.args[2]);
        }
        moduleValues += call.slot == SetModuleString;
        commands += call.slot == ExecuteCommand;
    }
    EXPECT_EQ(messages, expected.messages);
    EXPECT_EQ(moduleValues, expected.moduleValues);
    EXPECT_EQ(commands, expected.commands);
    if (op == Op::Disconnect || op == Op::FinalRelease) {
        EXPECT_EQ(host.References(), 0) << "the host's services are let go at once";
    }

    // The host stays hostile to the end: the add-in's destruction runs under the fault too.
    if (c) c->Disconnect();
    c.reset();
    if (op == Op::HelpWithFile) std::remove(platform::Utf16ToUtf8(HelpFile()).c_str());
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrix, ::testing::ValuesIn(AllCells()),
                         [](const ::testing::TestParamInfo<Cell>& info) {
                             return info.param.name;
                         });

}  // namespace
