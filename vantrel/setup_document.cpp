// The setup document: how the settings are written for the host and read back from it.
#include <string>

#include "vantrel/probe_addin_vantrel.h"

namespace {

// Reported through ReportMessage when SetSetup receives text that fails the well-formedness check.
constexpr char16_t kNotWellFormed[] = u"XML string is not well formed.";
// Reported when the setup was read but either value could not be sent to the module.
constexpr char16_t kParseFailed[] = u"Failed to parse setup information";

// Widens the ASCII digits of std::to_string one unit at a time, and a negative value keeps its
// '-'. Example: 8 gives u"8".
std::u16string Decimal(std::int32_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

}  // namespace

// Any nonzero mode reads as "modified". The dialog checks the regular button only for "normal".
std::u16string CcvProbeAddInVantrel::TurboTriggerModeText() const {
    return settings_->TurboTriggerMode == 0 ? u"normal" : u"modified";
}

// Any nonzero edge value reads as "falling".
std::u16string CcvProbeAddInVantrel::ClockEdgeText() const {
    return settings_->SDRClockEdge == 0 ? u"rising" : u"falling";
}

// Stores only 0 or 1, while a setup document read in may have left any integer here.
void CcvProbeAddInVantrel::SetEnhancedMode(bool enhanced) {
    settings_->TurboTriggerMode = enhanced ? 1 : 0;
}

void CcvProbeAddInVantrel::SetFallingEdge(bool falling) {
    settings_->SDRClockEdge = falling ? 1 : 0;
}

// Packs the qualifier level into two bits per clock: clock 2 in bits 0-1, clock 3 in bits 2-3,
// clock 4 in bits 4-5. A clock outside 2..4 or a level outside 1..2 gives 0. Example: clock 3 with
// level 2 gives 2 << 2 = 8, and clock 4 with level 1 gives 16.
std::int32_t CcvProbeAddInVantrel::HiddenClockQualifier() const {
    const std::int32_t clock = settings_->Clock;
    const std::int32_t level = settings_->QualValue;
    if (clock < 2 || clock > 4 || level < 1 || level > 2) return 0;
    return level << (2 * (clock - 2));
}

void CcvProbeAddInVantrel::SetDdrLabel(std::u16string_view name, bool include) {
    ddrLabels_.Set(name, include);
}

void CcvProbeAddInVantrel::SetSdrLabel(std::u16string_view name, bool include) {
    sdrLabels_.Set(name, include);
}

// Appends to names without clearing it, so callers clear first, as the dialog does.
void CcvProbeAddInVantrel::CopyDdrLabels(std::vector<std::u16string>& names) const {
    names.insert(names.end(), ddrLabels_.begin(), ddrLabels_.end());
}

void CcvProbeAddInVantrel::CopySdrLabels(std::vector<std::u16string>& names) const {
    names.insert(names.end(), sdrLabels_.begin(), sdrLabels_.end());
}

// Queries the module before copying. When that query fails, the list from the last successful
// refresh is copied instead.
void CcvProbeAddInVantrel::CopyAvailableLabels(std::vector<std::u16string>& names) {
    RefreshAvailableLabels();
    names.insert(names.end(), availableLabels_.begin(), availableLabels_.end());
}

// True only when the name is longer than "(TZ)" and ends with it. "A(TZ)" is excluded, but "(TZ)"
// alone is not.
bool CcvProbeAddInVantrel::IsExcludedLabel(std::u16string_view name) {
    constexpr std::u16string_view kSuffix = u"(TZ)";
    return name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix;
}

// Collects into a local vector first, so a failed query leaves availableLabels_ untouched. On
// success the list is replaced and keeps the module's order, less any excluded names.
bool CcvProbeAddInVantrel::RefreshAvailableLabels() {
    std::vector<LabelRecord> labels;
    if (!GetModuleLabels(settings_->ModuleHandle, 0, labels)) return false;
    availableLabels_.clear();
    for (const LabelRecord& label : labels)
        if (!IsExcludedLabel(label.name)) availableLabels_.push_back(label.name);
    return true;
}

// Writes the sections in the order ReadSetupDocument searches for them: data labels, then SDR
// labels with the clock edge, then the clock qualifier. The reader searches only forward, so
// changing this order would make later sections invisible to it. Always returns true.
bool CcvProbeAddInVantrel::BuildSetupDocument(CXmlAccess& document) const {
    document.AddElement(u"Properties");
    document.AddChildElement(u"SpecialTurboModeInfo");
    document.SetChildAttribute(u"TurboTriggerMode", settings_->TurboTriggerMode);
    document.EnterElement();

    // One child per label, inside the list element just added.
    auto writeLabels = [&](const char16_t* element, const char16_t* attribute,
                           const LabelList& list) {
        document.EnterElement();
        for (const std::u16string& name : list) {
            document.AddChildElement(element);
            document.SetChildAttribute(attribute, name.c_str());
        }
        document.LeaveElement();
    };
    document.AddChildElement(u"DataSideLabelsList");
    writeLabels(u"DataLabel", u"DataLabelName", ddrLabels_);
    document.AddChildElement(u"SDRLabelsList");
    document.SetChildAttribute(u"SDRClockEdge", settings_->SDRClockEdge);
    writeLabels(u"SDRLabel", u"SDRLabelName", sdrLabels_);

    document.AddChildElement(u"ClockGood");
    document.SetChildAttribute(u"Clock", settings_->Clock);
    document.SetChildAttribute(u"QualValue", settings_->QualValue);
    document.ResetPosition();
    return true;
}

// A field changes only when its attribute is present, so a document that lacks one keeps the
// current value. Labels are added to the existing lists, which are never cleared here. Returns
// false only when Properties or its SpecialTurboModeInfo cannot be found.
bool CcvProbeAddInVantrel::ReadSetupDocument(CXmlAccess& document) {
    document.ResetPosition();
    // Either the root is Properties, or the root's child Properties is entered.
    const bool entered = document.FindChildElement(u"Properties") && document.EnterElement();
    // When no Properties child was found, the current element must itself be Properties.
    if (document.GetName() != u"Properties") return false;
    if (!document.FindChildElement(u"SpecialTurboModeInfo")) return false;

    std::int32_t number = 0;
    if (document.ReadChildAttribute(u"TurboTriggerMode", number))
        settings_->TurboTriggerMode = number;
    // The three sections are looked for below SpecialTurboModeInfo.
    document.EnterElement();

    // Each section is searched forward from the one before: a section that stands before an
    // earlier one is not seen.
    auto readLabels = [&](const char16_t* element, const char16_t* attribute, LabelList& list) {
        document.EnterElement();
        std::u16string name;
        // Visits every child. A child with another element name, or with a missing or empty name
        // attribute, is skipped.
        while (document.FindChildElement(nullptr)) {
            if (document.GetChildName() == element &&
                document.ReadChildAttribute(attribute, name) && !name.empty())
                list.Add(name);
        }
        document.LeaveElement();
    };
    if (document.FindChildElement(u"DataSideLabelsList"))
        readLabels(u"DataLabel", u"DataLabelName", ddrLabels_);
    if (document.FindChildElement(u"SDRLabelsList")) {
        if (document.ReadChildAttribute(u"SDRClockEdge", number)) settings_->SDRClockEdge = number;
        readLabels(u"SDRLabel", u"SDRLabelName", sdrLabels_);
    }
    if (document.FindChildElement(u"ClockGood")) {
        if (document.ReadChildAttribute(u"Clock", number)) settings_->Clock = number;
        if (document.ReadChildAttribute(u"QualValue", number)) settings_->QualValue = number;
    }

    document.LeaveElement();
    // Leaves the extra level only when Properties was entered from its parent, which keeps
    // entering and leaving balanced.
    if (entered) document.LeaveElement();
    return true;
}

std::u16string CcvProbeAddInVantrel::SetupDocumentText() const {
    CXmlAccess document;
    BuildSetupDocument(document);
    return document.GetDocumentText();
}

// Both property names give the same full setup document. Any other name returns false and leaves
// text unchanged.
bool CcvProbeAddInVantrel::GetProperty(const std::u16string& name, std::u16string& text) {
    if (name != u"GetAllSetup" && name != u"GetProperties") return false;
    text = SetupDocumentText();
    return true;
}

// No property can be written by name; setup arrives only through SetSetup.
bool CcvProbeAddInVantrel::SetProperty(const std::u16string&, const std::u16string&) {
    return false;
}

bool CcvProbeAddInVantrel::SetSetup(const std::u16string& setup) {
    CXmlAccess document(setup);
    if (!document.CheckWellFormed()) {
        ReportMessage(1, kNotWellFormed);
        return false;
    }
    CXmlAccess reader(document);
    if (!ReadSetupDocument(reader)) return true;  // not a setup document: nothing to take

    // The settings have already been updated at this point, even if the sends below fail. The host
    // receives the caller's own text, not a rebuilt document.
    const std::int32_t module = settings_->ModuleHandle;
    const bool modeSent = SetModuleString(module, u"SpecialTurboMode", setup);
    // Both sends are made before either result is checked, so a failed first send does not prevent
    // the second.
    const bool maskSent =
        SetModuleString(module, u"HiddenKClkQual", Decimal(HiddenClockQualifier()));
    if (modeSent && maskSent) return true;
    ReportMessage(1, kParseFailed);
    return false;
}

// Unlike SetSetup, this sends a document rebuilt from the current settings and ignores both send
// results.
void CcvProbeAddInVantrel::PushSettingsToHost() {
    const std::int32_t module = settings_->ModuleHandle;
    SetModuleString(module, u"SpecialTurboMode", SetupDocumentText());
    SetModuleString(module, u"HiddenKClkQual", Decimal(HiddenClockQualifier()));
}
