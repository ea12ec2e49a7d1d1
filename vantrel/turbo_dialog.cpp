/*
 * Runs the turbo-trigger settings dialog. OnInitDialog loads the add-in's mode, clock edge,
 * qualifier and label selections into radio buttons, a clock combo box and two parallel check
 * lists. OnOK writes every control back to the add-in and has it push the result to the host
 * before closing. While the dialog is open, checking a label in one list greys the item at the
 * same index in the other, so a label stays on one side only. Cancel closes without writing
 * anything.
 */
#include "vantrel/turbo_dialog.h"

#include <algorithm>
#include <iterator>

#include "vantrel/probe_addin_vantrel.h"
#include "vantrel/resource.h"

namespace {

// Combo index i stands for clock i + 2, so these three entries cover clocks 2 to 4.
constexpr char16_t kClockEntries[3][6] = {u" Clk2", u" Clk3", u" Clk4"};

// Linear search over a selection copied from the add-in's label lists.
bool Contains(const std::vector<std::u16string>& names, const std::u16string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

CcvMyCheckedListBox::~CcvMyCheckedListBox() = default;

CcvTurboDialog::CcvTurboDialog(CcvProbeAddInVantrel* addIn)
    : ui::Dialog(IDD_TURBO_DIALOG), addIn_(addIn) {}

CcvTurboDialog::~CcvTurboDialog() = default;

// Built once, on the first call. Each radio button is listed with the first and last ids of its
// group. The two check lists route their check changes to the cross-enable handlers.
const ui::CommandMap& CcvTurboDialog::GetCommandMap() const {
    static const ui::CommandEntry entries[] = {
        ui::CheckWithin(IDC_ENHANCED_TRIGGER, IDC_ENHANCED_TRIGGER, IDC_REGULAR_TRIGGER),
        ui::CheckWithin(IDC_REGULAR_TRIGGER, IDC_ENHANCED_TRIGGER, IDC_REGULAR_TRIGGER),
        ui::CheckWithin(IDC_RISING_EDGE, IDC_RISING_EDGE, IDC_FALLING_EDGE),
        ui::CheckWithin(IDC_FALLING_EDGE, IDC_RISING_EDGE, IDC_FALLING_EDGE),
        ui::CheckWithin(IDC_QUALIFY_DONT_CARE, IDC_QUALIFY_DONT_CARE, IDC_QUALIFY_HIGH),
        ui::CheckWithin(IDC_QUALIFY_LOW, IDC_QUALIFY_DONT_CARE, IDC_QUALIFY_HIGH),
        ui::CheckWithin(IDC_QUALIFY_HIGH, IDC_QUALIFY_DONT_CARE, IDC_QUALIFY_HIGH),
        ui::OnCommand(IDOK, BN_CLICKED, &CcvTurboDialog::OnOK),
        ui::OnCommand(IDCANCEL, BN_CLICKED, &CcvTurboDialog::OnCancel),
        ui::OnCommand(IDHELP, BN_CLICKED, &CcvTurboDialog::OnHelp),
        ui::OnCommand(IDC_DDR_LABELS, CLBN_CHKCHANGE, &CcvTurboDialog::OnDdrCheckChange),
        ui::OnCommand(IDC_SDR_LABELS, CLBN_CHKCHANGE, &CcvTurboDialog::OnSdrCheckChange),
    };
    static const ui::CommandMap map{entries, std::size(entries)};
    return map;
}

bool CcvTurboDialog::OnInitDialog() {
    ui::Dialog::OnInitDialog();

    CheckRadioButton(
        IDC_ENHANCED_TRIGGER, IDC_REGULAR_TRIGGER,
        addIn_->TurboTriggerModeText() == u"normal" ? IDC_REGULAR_TRIGGER : IDC_ENHANCED_TRIGGER);
    CheckRadioButton(IDC_RISING_EDGE, IDC_FALLING_EDGE,
                     addIn_->ClockEdgeText() == u"falling" ? IDC_FALLING_EDGE : IDC_RISING_EDGE);
    // Any level other than 1 or 2 selects the don't-care button.
    const std::int32_t level = addIn_->QualifierLevel();
    CheckRadioButton(IDC_QUALIFY_DONT_CARE, IDC_QUALIFY_HIGH,
                     level == 1   ? IDC_QUALIFY_LOW
                     : level == 2 ? IDC_QUALIFY_HIGH
                                  : IDC_QUALIFY_DONT_CARE);

    ComboResetContent(IDC_QUALIFY_CLOCK);
    for (const char16_t* entry : kClockEntries)
        ComboAddString(IDC_QUALIFY_CLOCK, entry);
    // A clock outside 2..4 selects nothing.
    ComboSetCurSel(IDC_QUALIFY_CLOCK, addIn_->QualifierClock() - 2);

    ddrList_.SubclassDlgItem(IDC_DDR_LABELS, *this);
    sdrList_.SubclassDlgItem(IDC_SDR_LABELS, *this);
    ddrList_.SetCheckStyle(BS_AUTOCHECKBOX);
    sdrList_.SetCheckStyle(BS_AUTOCHECKBOX);

    // Cleared first because the add-in's Copy methods append rather than replace.
    availableLabels_.clear();
    ddrSelection_.clear();
    sdrSelection_.clear();
    addIn_->CopyAvailableLabels(availableLabels_);
    addIn_->CopyDdrLabels(ddrSelection_);
    addIn_->CopySdrLabels(sdrSelection_);

    // Both lists show every available label at the same position; a label is checked on at most
    // one side, and its item on the other side is greyed.
    int i = 0;
    for (const std::u16string& label : availableLabels_) {
        ddrList_.AddString(label);
        sdrList_.AddString(label);
        // A label present in both selections is checked on the DDR side only, because that test
        // comes first.
        if (Contains(ddrSelection_, label)) {
            ddrList_.SetCheck(i, 1);
            sdrList_.Enable(i, false);
        } else if (Contains(sdrSelection_, label)) {
            sdrList_.SetCheck(i, 1);
            ddrList_.Enable(i, false);
        }
        ++i;
    }
    return true;
}

// Treats the selected item as the one whose check changed. The other list's item at the same index
// is greyed while the sender's item is checked and enabled again once it is unchecked.
void CcvTurboDialog::CrossEnable(const CcvMyCheckedListBox& sender, CcvMyCheckedListBox& other) {
    const int index = sender.GetCurSel();
    other.Enable(index, sender.GetCheck(index) != 1);
}

void CcvTurboDialog::OnDdrCheckChange() {
    CrossEnable(ddrList_, sdrList_);
}

void CcvTurboDialog::OnSdrCheckChange() {
    CrossEnable(sdrList_, ddrList_);
}

void CcvTurboDialog::OnOK() {
    addIn_->SetEnhancedMode(IsDlgButtonChecked(IDC_ENHANCED_TRIGGER) == BST_CHECKED);
    addIn_->SetFallingEdge(IsDlgButtonChecked(IDC_FALLING_EDGE) == BST_CHECKED);
    // No selection (-1) stores clock 1.
    addIn_->SetQualifierClock(ComboGetCurSel(IDC_QUALIFY_CLOCK) + 2);
    // Low is tested before high, and with neither checked the level stored is 0.
    addIn_->SetQualifierLevel(IsDlgButtonChecked(IDC_QUALIFY_LOW) == BST_CHECKED    ? 1
                              : IsDlgButtonChecked(IDC_QUALIFY_HIGH) == BST_CHECKED ? 2
                                                                                    : 0);
    // Every listed label is passed with its check state, so unchecked items reach the add-in as
    // excluded.
    for (int i = 0, n = ddrList_.GetCount(); i < n; ++i)
        addIn_->SetDdrLabel(ddrList_.GetText(i), ddrList_.GetCheck(i) != 0);
    for (int i = 0, n = sdrList_.GetCount(); i < n; ++i)
        addIn_->SetSdrLabel(sdrList_.GetText(i), sdrList_.GetCheck(i) != 0);
    // All settings are written first, so the pushed document reflects this dialog.
    addIn_->PushSettingsToHost();
    ui::Dialog::OnOK();
}

// Nothing was written to the add-in, so cancelling leaves its settings as they were.
void CcvTurboDialog::OnCancel() {
    ui::Dialog::OnCancel();
}
