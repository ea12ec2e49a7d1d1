// The add-in's life: construction, the connection with the host and its menu item, module attach
// and detach, saved state, destruction.
#include "platform/registry.h"
#include "vantrel/probe_addin_vantrel.h"
#include "vantrel/turbo_dialog.h"

namespace {

constexpr char16_t kMenuCaption[] = u"Properties...";
constexpr char16_t kMenuFailed[] = u"Could not create menu item (Operation)";
constexpr std::size_t kMaxRegistryText = 260;

// Saved-state keys, in the order both directions use them.
constexpr char16_t kInstanceNameKey[] = u"TurboModeInstanceName";
constexpr char16_t kBaseNameKey[] = u"ProbeBaseName";
constexpr char16_t kModuleNameKey[] = u"ProbeModuleName";
constexpr char16_t kMenuHandleKey[] = u"PreferencesMenuHandle";
constexpr char16_t kModuleHandleKey[] = u"ModuleHandle";
constexpr char16_t kSetupKey[] = u"Vantrel";

}  // namespace

CcvProbeAddInVantrel::CcvProbeAddInVantrel(CcvProbeSystemConnection* connection)
    : CcvProbeAddInBase2(connection), settings_(std::make_unique<TurboSettings>()) {
    // The base name is the default value of the class's own key.
    const auto baseName = platform::ReadRegistryString(
        HKEY_CLASSES_ROOT, u"CLSID\\" + platform::GuidText(CLSID_Vantrel), u"", kMaxRegistryText);
    if (baseName && !baseName->empty()) settings_->ProbeBaseName = *baseName;
}

CcvProbeAddInVantrel::~CcvProbeAddInVantrel() {
    PushResetToHost();
}

void CcvProbeAddInVantrel::PushResetToHost() {
    settings_->TurboTriggerMode = 0;
    settings_->QualValue = 0;
    PushSettingsToHost();
}

void CcvProbeAddInVantrel::Destroy() {
    if (!dialog_) {
        delete this;
        return;
    }
    // The host let go of the add-in from inside the dialog's message loop. The reset reaches the
    // host now, while the connection still serves it; the dialog ends as Cancel, and the add-in is
    // deleted once the modal run has returned (settings_dialog.cpp).
    PushResetToHost();
    ForgetConnection();
    destroyAfterDialog_ = true;
    dialog_->EndDialog(IDCANCEL);
}

bool CcvProbeAddInVantrel::Connect(std::int32_t module) {
    std::u16string name;
    GetInstanceName(settings_->TurboModeInstanceName, name);
    SetInstanceName(name);
    settings_->ModuleHandle = module;
    std::int32_t menu = settings_->PreferencesMenuHandle;
    const bool added = AddMenuItem(kMenuCaption, menu);
    settings_->PreferencesMenuHandle = menu;  // whatever the answer
    if (!added) {
        ReportMessage(1, kMenuFailed);
        return false;
    }
    availableLabels_.clear();
    return true;
}

void CcvProbeAddInVantrel::OnMenuCommand(std::int32_t menu) {
    if (menu != settings_->PreferencesMenuHandle) return;  // another item's command
    RunSettingsDialog();
}

void CcvProbeAddInVantrel::Activate(bool active) {
    if (!active) OnMenuCommand(settings_->PreferencesMenuHandle);
}

void CcvProbeAddInVantrel::SetInstanceName(const std::u16string& name) {
    settings_->TurboModeInstanceName = name;
}

bool CcvProbeAddInVantrel::AttachModule(std::int32_t module) {
    settings_->ModuleHandle = module;
    availableLabels_.clear();
    return false;
}

void CcvProbeAddInVantrel::DetachModule(std::int32_t) {
    settings_->ModuleHandle = 0;
}

bool CcvProbeAddInVantrel::SaveState() {
    const TurboSettings& s = *settings_;
    bool all = StoreString(kInstanceNameKey, s.TurboModeInstanceName);
    all = StoreString(kBaseNameKey, s.ProbeBaseName) && all;
    all = StoreString(kModuleNameKey, s.ProbeModuleName) && all;
    all = StoreLong(kMenuHandleKey, s.PreferencesMenuHandle) && all;
    all = StoreLong(kModuleHandleKey, s.ModuleHandle) && all;
    std::u16string setup;
    const bool documented = GetProperty(u"GetAllSetup", setup);
    all = documented && StoreString(kSetupKey, setup) && all;
    return all;
}

bool CcvProbeAddInVantrel::RestoreState() {
    TurboSettings& s = *settings_;
    bool all = LoadString(kInstanceNameKey, s.TurboModeInstanceName);
    all = LoadString(kBaseNameKey, s.ProbeBaseName) && all;
    all = LoadString(kModuleNameKey, s.ProbeModuleName) && all;
    all = LoadLong(kMenuHandleKey, s.PreferencesMenuHandle) && all;
    all = LoadLong(kModuleHandleKey, s.ModuleHandle) && all;
    std::u16string setup;
    all = LoadString(kSetupKey, setup) && all;
    // Also without a stored document: SetSetup then reports it as not well formed.
    all = SetSetup(setup) && all;
    if (s.ModuleHandle != 0) AttachModule(s.ModuleHandle);
    return all;
}
