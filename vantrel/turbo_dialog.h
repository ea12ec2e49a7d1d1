// CcvTurboDialog: the modal dialog "Riradade Zerar Udodeza Duvo" in which the user edits the
// add-in's turbo-trigger settings. It reads them from the add-in when it opens, writes them back
// and has the add-in push them to the host only on OK, and changes nothing on Cancel.
#pragma once

#include <string>
#include <vector>

#include "ui/check_list_box.h"
#include "ui/dialog.h"

class CcvProbeAddInVantrel;

// The check-list box of both label lists; everything it does comes from its base.
class CcvMyCheckedListBox : public ui::CheckListBox {
public:
    ~CcvMyCheckedListBox() override;
};

class CcvTurboDialog : public ui::Dialog {
public:
    // `addIn` outlives the dialog.
    explicit CcvTurboDialog(CcvProbeAddInVantrel* addIn);
    ~CcvTurboDialog() override;

protected:
    const ui::CommandMap& GetCommandMap() const override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    // Shows the dialog's help topic through the host (help_display.cpp).
    void OnHelp();
    void OnDdrCheckChange();
    void OnSdrCheckChange();
    // The item of `sender` whose check changed (its selected one) enables or disables the item
    // with the same index in `other`.
    static void CrossEnable(const CcvMyCheckedListBox& sender, CcvMyCheckedListBox& other);

    CcvMyCheckedListBox sdrList_;  // control 1005
    CcvMyCheckedListBox ddrList_;  // control 1004
    std::vector<std::u16string> sdrSelection_;
    std::vector<std::u16string> ddrSelection_;
    std::vector<std::u16string> availableLabels_;
    CcvProbeAddInVantrel* addIn_;
};
