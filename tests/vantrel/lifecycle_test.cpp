// The add-in's life: its base name from the registry, Connect with its menu item, module attach
// and detach, saved state in both directions, and the reset it pushes when it goes.
#include "tests/vantrel/vantrel_fixture.h"

namespace {

using Lifecycle = VantrelFixture;
using Names16 = std::vector<std::u16string>;

// Each row rewrites the default value of the add-in's class key under HKEY_CLASSES_ROOT and then
// connects, because the base name is read during Connect. A value of 260 characters is taken
// whole, while 261 characters, like an absent or empty value, give an empty name.
TEST_F(Lifecycle, BaseNameFromTheClassKeyDefaultValue) {
    struct Row {
        const char* what;
        std::optional<std::u16string> value;
        std::u16string expected;
    };
    const Row rows[] = {{"absent", std::nullopt, u""},
                        {"present", u"Turbo Probe", u"Turbo Probe"},
                        {"empty", u"", u""},
                        {"260 characters", std::u16string(260, u'n'), std::u16string(260, u'n')},
                        {"261 characters", std::u16string(261, u'n'), u""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Deleting the key first makes each row start from nothing, so the absent row cannot see
        // the value left by the row before.
        platform::DeleteRegistryKey(HKEY_CLASSES_ROOT, ClassKey());
        if (row.value)
            platform::WriteRegistryString(HKEY_CLASSES_ROOT, ClassKey(), u"", *row.value);
        auto c = Connected();
        EXPECT_EQ(created->Settings().ProbeBaseName, row.expected);
        c->Disconnect();
    }
}

TEST_F(Lifecycle, ConnectAgreesTheNameAndAddsTheMenuItem) {
    host.instanceName = u"Turbo 2";
    host.nextMenuHandle = 4711;
    host.moduleLabels[9] = {{u"CLK", u"", {}, 0}};
    auto c = Connected(9);
    // Exactly one name request, System call 2, is expected during Connect; its recorded arguments
    // are the quoted texts the host received.
    const auto asked = host.CallsOf(Service::System, 2);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].args[0], "\"\"") << "the current (empty) name is proposed";
    EXPECT_EQ(created->Settings().TurboModeInstanceName, u"Turbo 2");
    EXPECT_EQ(created->Settings().ModuleHandle, 9);
    EXPECT_EQ(created->Settings().PreferencesMenuHandle, 4711);
    EXPECT_EQ(host.menuItems, Names16{u"Properties..."});
    EXPECT_EQ(host.CallsOf(Service::System, 3)[0].args[1], "&0");
    c->Disconnect();

    // The host answers without a name: the proposal stays; the request fails: the name is empty.
    host.SetBehaviour(Service::System, 2, Behaviour::NoOutText);
    // The NoOutText row still ends with an empty name because the proposal that stays is the
    // current name, which is empty.
    c = Connected(9);
    EXPECT_EQ(created->Settings().TurboModeInstanceName, u"");
    c->Disconnect();
    host.SetBehaviour(Service::System, 2, Behaviour::Fail);
    c = Connected(9);
    EXPECT_EQ(created->Settings().TurboModeInstanceName, u"");
    c->Disconnect();
}

// With the menu call refused and an out value of 0, Connect still returns S_OK but sets the flag
// to 0 and reports one message of kind 1. It stores the menu handle of 0 it got back and keeps the
// module handle given to Connect.
TEST_F(Lifecycle, RefusedMenuItemIsReportedAndItsHandleKept) {
    host.SetBehaviour(Service::System, 3, Behaviour::Refuse);
    host.SetOutLongs(Service::System, 3, {0});
    auto c = CreateConnection();
    LONG flag = -1;
    EXPECT_EQ(c->Connect(&flag, host.Object(), 3), S_OK);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, u"Could not create menu item (Operation)");
    EXPECT_EQ(host.messages[0].kind, 1);
    EXPECT_EQ(created->Settings().PreferencesMenuHandle, 0);
    EXPECT_EQ(created->Settings().ModuleHandle, 3);
    c->Disconnect();
}

// AttachModule answers 0 through the flag yet still switches the module handle to 4. The
// available-label list is empty afterwards even though module 4 has a CLK label. DetachModule is
// given 12345, which is not the current module, and the handle still becomes 0.
TEST_F(Lifecycle, AttachAlwaysAnswersNoAndDetachForgetsTheModule) {
    host.moduleLabels[4] = {{u"CLK", u"", {}, 0}};
    auto c = Connected(3);
    LONG flag = -1;
    created->SetQualifierClock(2);
    EXPECT_EQ(c->AttachModule(&flag, 4), S_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(created->Settings().ModuleHandle, 4);
    EXPECT_TRUE(created->AvailableLabels().empty());
    EXPECT_EQ(c->DetachModule(12345), S_OK);
    EXPECT_EQ(created->Settings().ModuleHandle, 0);
    c->Disconnect();
}

// SaveState writes a fixed sequence of three strings, two longs, and then the whole setup document
// under "Vantrel". With every write accepted the flag is 1.
TEST_F(Lifecycle, SaveStateWritesSixValuesInOrderAndCountsRefusals) {
    platform::WriteRegistryString(HKEY_CLASSES_ROOT, ClassKey(), u"", u"Base");
    host.instanceName = u"Probe A";
    auto c = Connected(3);
    // Dropping the calls made during Connect leaves only SaveState's calls to compare.
    host.ClearCalls();
    LONG flag = -1;
    EXPECT_EQ(c->SaveState(&flag), S_OK);
    EXPECT_EQ(flag, 1);
    std::vector<std::string> lines;
    for (const probehost::HostCall& call : host.Calls())
        lines.push_back(call.name + " " + call.args[0]);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "StoreString \"TurboModeInstanceName\"", "StoreString \"ProbeBaseName\"",
                         "StoreString \"ProbeModuleName\"", "StoreLong \"PreferencesMenuHandle\"",
                         "StoreLong \"ModuleHandle\"", "StoreString \"Vantrel\""}));
    EXPECT_EQ(host.savedStrings[u"Vantrel"], kDefaultSetup);
    EXPECT_EQ(host.savedStrings[u"ProbeBaseName"], u"Base");
    EXPECT_EQ(host.savedLongs[u"ModuleHandle"], 3);

    // Refusing System call 13 turns the flag to 0 without stopping the remaining writes.
    host.SetBehaviour(Service::System, 13, Behaviour::Refuse);
    host.ClearCalls();
    EXPECT_EQ(c->SaveState(&flag), S_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(host.Calls().size(), 6u) << "every value is written whatever the answers";
    c->Disconnect();
}

// A host with nothing saved gives no document to restore. ConnectAndRestore still returns S_OK,
// but the flag is 0, the not-well-formed message is reported and the defaults stay.
TEST_F(Lifecycle, RestoreAgainstAnEmptyHostKeepsTheDefaults) {
    auto c = CreateConnection();
    LONG flag = -1;
    EXPECT_EQ(c->ConnectAndRestore(&flag, host.Object()), S_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(Messages(), Names16{u"XML string is not well formed."});
    EXPECT_EQ(Property(c.get(), u"GetAllSetup"), kDefaultSetup);
    EXPECT_TRUE(host.menuItems.empty()) << "restoring adds no menu item";
    c->Disconnect();
}

// Label names, mode, edge and qualifier are saved through SaveState, and then a second add-in
// restores them from the same host's saved values.
TEST_F(Lifecycle, SaveThenRestoreInANewAddInReproducesEverything) {
    // Label names that need escaping, a non-BMP character and blanks at both ends.
    const Names16 ddr = {u"A<B", u"C&D", u"it's", u"say \"x\"", u"]]>", u"\U0001F600", u"  pad  "};
    host.instanceName = u"Probe 7";
    auto c = Connected(6);
    for (const std::u16string& name : ddr)
        created->SetDdrLabel(name, true);
    created->SetSdrLabel(u"S&<'\"]]>", true);
    created->SetEnhancedMode(true);
    created->SetFallingEdge(true);
    created->SetQualifierClock(4);
    created->SetQualifierLevel(2);
    const std::u16string saved = Property(c.get(), u"GetAllSetup");
    LONG flag = -1;
    EXPECT_EQ(c->SaveState(&flag), S_OK);
    EXPECT_EQ(flag, 1);
    c->Disconnect();
    // Releasing the first connection before CreateConnection lets the new add-in replace created,
    // so the checks below read the restored object.
    c.reset();

    // Clearing the module strings makes the SpecialTurboMode check prove that the restore itself
    // pushed the document.
    host.moduleStrings.clear();
    c = CreateConnection();
    EXPECT_EQ(c->ConnectAndRestore(&flag, host.Object()), S_OK);
    EXPECT_EQ(flag, 1);
    const TurboSettings& s = created->Settings();
    EXPECT_EQ(s.TurboModeInstanceName, u"Probe 7");
    EXPECT_EQ(s.ModuleHandle, 6);
    // The menu handle comes back from the saved long rather than from a new menu item.
    EXPECT_EQ(s.PreferencesMenuHandle, 1001);
    EXPECT_EQ(Names(created->DdrLabels()), ddr);
    EXPECT_EQ(Names(created->SdrLabels()), Names16{u"S&<'\"]]>"});
    EXPECT_EQ(s.TurboTriggerMode, 1);
    EXPECT_EQ(s.SDRClockEdge, 1);
    // Clock 4 and level 2 give 2 << (2 * (4 - 2)) = 32, the mask rule checked in
    // QualifierMaskAndExcludedLabels.
    EXPECT_EQ(created->HiddenClockQualifier(), 32);
    EXPECT_EQ(Property(c.get(), u"GetAllSetup"), saved);
    EXPECT_EQ(ModuleString(6, u"SpecialTurboMode"), saved) << "the restored document is pushed";
    EXPECT_TRUE(host.menuItems.size() == 1) << "no second menu item";
    c->Disconnect();
}

// The reset pushed on Disconnect sets the mode, edge and qualifier level back to 0 but keeps the
// DDR label and Clock='3'; HiddenKClkQual becomes "0".
TEST_F(Lifecycle, DestructionPushesTheResetSettings) {
    auto c = Connected(8);
    created->SetEnhancedMode(true);
    created->SetQualifierClock(3);
    created->SetQualifierLevel(2);
    created->SetDdrLabel(u"D", true);
    c->Disconnect();
    EXPECT_EQ(
        ModuleString(8, u"SpecialTurboMode"),
        u"<Properties>\r\n<SpecialTurboModeInfo TurboTriggerMode='0'>\r\n<DataSideLabelsList>\r\n"
        u"<DataLabel DataLabelName='D'/>\r\n</DataSideLabelsList>\r\n<SDRLabelsList "
        u"SDRClockEdge='0'/>\r\n"
        u"<ClockGood Clock='3' QualValue='0'/>\r\n</SpecialTurboModeInfo>\r\n</Properties>\r\n");
    EXPECT_EQ(ModuleString(8, u"HiddenKClkQual"), u"0");

    // After DetachModule the reset goes to module 0; without Disconnect the final Release pushes.
    c = Connected(8);
    c->DetachModule(8);
    // Clearing the strings after the detach makes the check below see only what the final release
    // pushed.
    host.moduleStrings.clear();
    c.reset();
    EXPECT_EQ(ModuleString(0, u"HiddenKClkQual"), u"0");
}

}  // namespace
