// CcvProbeAddInVantrel: the turbo-trigger probe add-in. It keeps the trigger mode, the double- and
// single-data-rate label lists, the single-data-rate clock edge and the "Clock Good" qualifier,
// exchanges them with the host as the setup document, and pushes them to the analyzer module as
// the module values SpecialTurboMode and HiddenKClkQual.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <vantrel/xml/xml_access.h>
#include "probe-addin/addin_base.h"
#include "vantrel/label_list.h"
#include "vantrel/turbo_settings.h"

class CcvTurboDialog;

// The add-in's class identifier: {C23D3FD0-584D-405D-A97E-DB578A437C53}.
inline constexpr CLSID CLSID_Vantrel = {
    0xC23D3FD0, 0x584D, 0x405D, {0xA9, 0x7E, 0xDB, 0x57, 0x8A, 0x43, 0x7C, 0x53}};

class CcvProbeAddInVantrel : public CcvProbeAddInBase2 {
public:
    // Reads the probe's base name from the registry; the base part asks the host for its
    // instrument type.
    explicit CcvProbeAddInVantrel(CcvProbeSystemConnection* connection);
    // Resets the trigger mode and the qualifier and pushes that to the host.
    ~CcvProbeAddInVantrel() override;

    // Host-facing operations.
    bool Connect(std::int32_t module) override;
    void Activate(bool active) override;
    void Destroy() override;
    void OnMenuCommand(std::int32_t menu) override;
    void SetInstanceName(const std::u16string& name) override;
    bool AttachModule(std::int32_t module) override;  // always false
    void DetachModule(std::int32_t module) override;
    bool SetSetup(const std::u16string& setup) override;
    bool SetProperty(const std::u16string& name, const std::u16string& value) override;
    // "GetAllSetup" and "GetProperties": the setup document. Other names: false, text unchanged.
    bool GetProperty(const std::u16string& name, std::u16string& text) override;
    bool SaveState() override;
    bool RestoreState() override;

    // The settings, as the settings dialog reads and writes them.
    std::u16string TurboTriggerModeText() const;  // "normal" or "modified"
    std::u16string ClockEdgeText() const;         // "rising" or "falling"
    void SetEnhancedMode(bool enhanced);
    void SetFallingEdge(bool falling);
    void SetQualifierLevel(std::int32_t level) { settings_->QualValue = level; }
    std::int32_t QualifierLevel() const { return settings_->QualValue; }
    void SetQualifierClock(std::int32_t clock) { settings_->Clock = clock; }
    std::int32_t QualifierClock() const { return settings_->Clock; }
    // The qualifier as a 6-bit mask: two bits per clock 2..4, low level in the lower bit.
    std::int32_t HiddenClockQualifier() const;
    void SetDdrLabel(std::u16string_view name, bool include);
    void SetSdrLabel(std::u16string_view name, bool include);
    void CopyDdrLabels(std::vector<std::u16string>& names) const;
    void CopySdrLabels(std::vector<std::u16string>& names) const;
    // Refreshes the available labels from the host first (its answer ignored).
    void CopyAvailableLabels(std::vector<std::u16string>& names);
    // Takes the module's labels from the host, leaving out excluded ones; on refusal keeps the
    // list.
    bool RefreshAvailableLabels();
    // Names longer than four characters that end in "(TZ)".
    static bool IsExcludedLabel(std::u16string_view name);
    // Sends the setup document and the qualifier mask to the module; answers are ignored.
    void PushSettingsToHost();
    bool BuildSetupDocument(CXmlAccess& document) const;
    bool ReadSetupDocument(CXmlAccess& document);

    const TurboSettings& Settings() const { return *settings_; }
    const std::vector<std::u16string>& AvailableLabels() const { return availableLabels_; }
    const LabelList& DdrLabels() const { return ddrLabels_; }
    const LabelList& SdrLabels() const { return sdrLabels_; }

private:
    std::u16string SetupDocumentText() const;
    // Opens the settings dialog for one modal run, unless one is open already.
    void RunSettingsDialog();
    // Leaves the host with a regular trigger and no qualifier.
    void PushResetToHost();

    std::unique_ptr<TurboSettings> settings_;
    std::vector<std::u16string> availableLabels_;  // in the host's order; duplicates kept
    LabelList ddrLabels_;                          // written as DataSideLabelsList
    LabelList sdrLabels_;                          // written as SDRLabelsList
    CcvTurboDialog* dialog_ = nullptr;             // the settings dialog while it runs
    bool destroyAfterDialog_ = false;              // Destroy came while the dialog ran
};
