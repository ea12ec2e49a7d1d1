// The setup document: the exact text the add-in writes, what it takes from documents the host
// sends, the module values it pushes and the messages it reports.
#include "tests/vantrel/vantrel_fixture.h"

namespace {

using SetupDocument = VantrelFixture;
using Names16 = std::vector<std::u16string>;

// Wraps an info fragment in a Properties root without line breaks, unlike the CRLF layout the
// add-in writes.
std::u16string Document(std::u16string_view info) {
    return u"<Properties>" + std::u16string(info) + u"</Properties>";
}

// GetAllSetup and GetProperties give the same document. Property names are matched
// case-sensitively, so the lower-case name is not found.
TEST_F(SetupDocument, FreshAddInWritesTheDefaultDocument) {
    auto c = Connected(7);
    EXPECT_EQ(Property(c.get(), u"GetAllSetup"), kDefaultSetup);
    EXPECT_EQ(Property(c.get(), u"GetProperties"), kDefaultSetup);
    EXPECT_EQ(Property(c.get(), u"getallsetup"), u"(not found)");
    c->Disconnect();
}

TEST_F(SetupDocument, IllFormedTextIsReportedAndChangesNothing) {
    auto c = Connected(7);
    host.ClearCalls();
    // The texts are empty, an unclosed root, two roots and plain text; each one gives flag 0.
    for (const char16_t* text : {u"", u"<Properties>", u"<a/><b/>", u"just text"}) {
        EXPECT_EQ(SetSetup(c.get(), text), 0);
    }
    EXPECT_EQ(Messages(), Names16(4, u"XML string is not well formed."));
    EXPECT_TRUE(host.CallsOf(Service::System, 34).empty()) << "nothing sent to the module";
    EXPECT_EQ(Property(c.get(), u"GetAllSetup"), kDefaultSetup);
    c->Disconnect();
}

// Properties is accepted as the root, as a child of the root even after a sibling, and nested in a
// Properties root, but not two levels down. A Properties without SpecialTurboModeInfo still
// succeeds with nothing applied. Mode 1 with Clock 4 and level 1 gives the mask 1 << 4 = 16.
TEST_F(SetupDocument, PropertiesIsTheRootOrTheRootsChild) {
    const std::u16string info =
        u"<SpecialTurboModeInfo TurboTriggerMode='1'><ClockGood Clock='4' QualValue='1'/>"
        u"</SpecialTurboModeInfo>";
    struct Row {
        std::u16string text;
        bool applied;
    };
    const Row rows[] = {
        {Document(info), true},
        {u"<Setup><Other/>" + Document(info) + u"</Setup>", true},
        {u"<Properties><Properties>" + info + u"</Properties></Properties>", true},
        {u"<Setup><Group>" + Document(info) + u"</Group></Setup>", false},
        {u"<Properties><Other TurboTriggerMode='1'/></Properties>", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(platform::Utf16ToUtf8(row.text));
        host.moduleStrings.clear();
        auto c = Connected(7);
        EXPECT_EQ(SetSetup(c.get(), row.text), 1) << "a document without settings is no error";
        EXPECT_EQ(created->Settings().TurboTriggerMode, row.applied ? 1 : 0);
        EXPECT_EQ(created->HiddenClockQualifier(), row.applied ? 16 : 0);
        // When applied, the host's own text is pushed unchanged as SpecialTurboMode; otherwise
        // nothing is pushed to the module.
        EXPECT_EQ(ModuleString(7, u"SpecialTurboMode"), row.applied ? row.text : u"(none)");
        EXPECT_EQ(ModuleString(7, u"HiddenKClkQual"), row.applied ? u"16" : u"(none)");
        c->Disconnect();
    }
    EXPECT_TRUE(host.messages.empty());
}

// ClockGood comes before the lists, so once they are read the forward search starts past it and
// the qualifier keeps its defaults.
TEST_F(SetupDocument, SectionsAreReadForwardOnly) {
    auto c = Connected(7);
    SetSetup(c.get(),
             Document(u"<SpecialTurboModeInfo><ClockGood Clock='3' QualValue='2'/>"
                      u"<DataSideLabelsList><DataLabel DataLabelName='D0'/></DataSideLabelsList>"
                      u"<SDRLabelsList SDRClockEdge='1'><SDRLabel SDRLabelName='S0'/>"
                      u"</SDRLabelsList></SpecialTurboModeInfo>"));
    EXPECT_EQ(Names(created->DdrLabels()), Names16{u"D0"});
    EXPECT_EQ(Names(created->SdrLabels()), Names16{u"S0"});
    EXPECT_EQ(created->Settings().SDRClockEdge, 1);
    EXPECT_EQ(created->QualifierClock(), 2) << "ClockGood before the lists is not seen";
    EXPECT_EQ(created->QualifierLevel(), 0);
    c->Disconnect();
}

// Labels from a second document are appended to those already held. A repeated A, an empty name, a
// missing attribute and another element name are skipped. Matching is case-sensitive, so 'a' is
// kept.
TEST_F(SetupDocument, LabelsAreAddedNeverRemovedAndOddEntriesSkipped) {
    auto c = Connected(7);
    SetSetup(c.get(), Document(u"<SpecialTurboModeInfo><DataSideLabelsList>"
                               u"<DataLabel DataLabelName='A'/><DataLabel DataLabelName='B'/>"
                               u"</DataSideLabelsList></SpecialTurboModeInfo>"));
    SetSetup(c.get(),
             Document(u"<SpecialTurboModeInfo><DataSideLabelsList>"
                      u"<DataLabel DataLabelName='C'/><DataLabel DataLabelName='A'/>"
                      u"<DataLabel DataLabelName=''/><DataLabel/><Other DataLabelName='X'/>"
                      u"<DataLabel DataLabelName='a'/>"
                      u"</DataSideLabelsList><SDRLabelsList><SDRLabel SDRLabelName='A'/>"
                      u"</SDRLabelsList></SpecialTurboModeInfo>"));
    EXPECT_EQ(Names(created->DdrLabels()), (Names16{u"A", u"B", u"C", u"a"}));
    EXPECT_EQ(Names(created->SdrLabels()), Names16{u"A"}) << "a label may stand in both lists";
    c->Disconnect();
}

// Integers come from the leading number: '12abc' gives 12, ' -3x' gives -3 and '' gives 0. Mode 7
// is kept and shows as "modified", and edge -3 shows as "falling". Clock 12 lies outside 2 to 4,
// so the pushed mask is "0".
TEST_F(SetupDocument, IntegersAreStoredAsTheDocumentCarriesThem) {
    auto c = Connected(7);
    SetSetup(c.get(), Document(u"<SpecialTurboModeInfo TurboTriggerMode='7'><DataSideLabelsList/>"
                               u"<SDRLabelsList SDRClockEdge=' -3x'/><ClockGood Clock='12abc' "
                               u"QualValue=''/></SpecialTurboModeInfo>"));
    EXPECT_EQ(created->TurboTriggerModeText(), u"modified");
    EXPECT_EQ(created->ClockEdgeText(), u"falling");
    EXPECT_EQ(
        Property(c.get(), u"GetAllSetup"),
        u"<Properties>\r\n<SpecialTurboModeInfo TurboTriggerMode='7'>\r\n<DataSideLabelsList/>\r\n"
        u"<SDRLabelsList SDRClockEdge='-3'/>\r\n<ClockGood Clock='12' QualValue='0'/>\r\n"
        u"</SpecialTurboModeInfo>\r\n</Properties>\r\n");
    EXPECT_EQ(ModuleString(7, u"HiddenKClkQual"), u"0");
    c->Disconnect();
}

// With call 34 refused, SetSetup gives flag 0 and one message, but the parsed settings are kept.
// Clock 2 with level 2 gives the mask 2 << 0 = 2, which matches the "2" sent.
TEST_F(SetupDocument, RefusedModuleValuesAreReportedWithTheSettingsKept) {
    auto c = Connected(5);
    host.SetBehaviour(Service::System, 34, Behaviour::Refuse);
    host.ClearCalls();
    const std::u16string text = Document(
        u"<SpecialTurboModeInfo TurboTriggerMode='1'><DataSideLabelsList/><SDRLabelsList/>"
        u"<ClockGood Clock='2' QualValue='2'/></SpecialTurboModeInfo>");
    EXPECT_EQ(SetSetup(c.get(), text), 0);
    const auto sent = host.CallsOf(Service::System, 34);
    ASSERT_EQ(sent.size(), 2u) << "both values are sent whatever the first answer";
    EXPECT_EQ(sent[0].args[1], "\"SpecialTurboMode\"");
    EXPECT_EQ(sent[1].args, (std::vector<std::string>{"5", "\"HiddenKClkQual\"", "\"2\""}));
    EXPECT_EQ(Messages(), Names16{u"Failed to parse setup information"});
    EXPECT_EQ(created->Settings().TurboTriggerMode, 1);
    host.ClearBehaviours();
    c->Disconnect();
}

// The mask is level << 2 * (clock - 2), but only for clock 2 to 4 and level 1 or 2; for example,
// clock 3 and level 2 give 2 << 2 = 8, and every other pair gives 0. A label is excluded only when
// it ends in upper-case "(TZ)" with at least one character before it.
TEST_F(SetupDocument, QualifierMaskAndExcludedLabels) {
    auto c = Connected(7);
    CcvProbeAddInVantrel& addIn = *created;
    for (int clock = 1; clock <= 5; ++clock) {
        for (int level = -1; level <= 3; ++level) {
            addIn.SetQualifierClock(clock);
            addIn.SetQualifierLevel(level);
            const bool qualified = clock >= 2 && clock <= 4 && (level == 1 || level == 2);
            EXPECT_EQ(addIn.HiddenClockQualifier(), qualified ? level << (2 * (clock - 2)) : 0)
                << "clock " << clock << " level " << level;
        }
    }
    for (auto [name, excluded] : {std::pair{u"CLK(TZ)", true},
                                  {u"(TZ)", false},
                                  {u"CLK(tz)", false},
                                  {u"X(TZ)", true},
                                  {u"(TZ)X", false},
                                  {u"", false}}) {
        EXPECT_EQ(CcvProbeAddInVantrel::IsExcludedLabel(name), excluded)
            << platform::Utf16ToUtf8(name);
    }
    c->Disconnect();
}

// Available labels are module 7's labels with the excluded D(TZ) dropped, in order and with
// duplicates kept. When call 54 is refused, RefreshAvailableLabels returns false and the earlier
// list stays.
TEST_F(SetupDocument, AvailableLabelsComeFromTheModuleAndSurviveARefusal) {
    host.moduleLabels[7] = {
        {u"CLK", u"", {}, 0}, {u"D(TZ)", u"", {}, 0}, {u"CLK", u"", {}, 0}, {u"(TZ)", u"", {}, 0}};
    auto c = Connected(7);
    std::vector<std::u16string> names;
    created->CopyAvailableLabels(names);
    EXPECT_EQ(names, (Names16{u"CLK", u"CLK", u"(TZ)"}));
    host.SetBehaviour(Service::System, 54, Behaviour::Refuse);
    EXPECT_FALSE(created->RefreshAvailableLabels());
    EXPECT_EQ(created->AvailableLabels(), (Names16{u"CLK", u"CLK", u"(TZ)"}));
    host.ClearBehaviours();
    c->Disconnect();
}

}  // namespace
