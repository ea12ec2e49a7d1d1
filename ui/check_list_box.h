// A list box with a check box in front of every item and per-item enabling, attached to a list
// box control of a dialog (owner-drawn with fixed item height, with strings).
//
// The user toggles an enabled item's check mark with a click on its check box or with the Space
// key; the toggled item becomes the selected one first, then the parent receives WM_COMMAND with
// CLBN_CHKCHANGE and the control's id. A disabled item is drawn greyed: the user cannot toggle it,
// SetCheck still can. Items keep the order in which they were added.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ui/styles.h"

namespace ui {

class Dialog;

class CheckListBox {
public:
    CheckListBox();
    virtual ~CheckListBox();
    CheckListBox(const CheckListBox&) = delete;
    CheckListBox& operator=(const CheckListBox&) = delete;

    // Attaches to the list box `id` of `parent`, which must be running; false when there is none.
    bool SubclassDlgItem(int id, Dialog& parent);
    // BS_CHECKBOX or BS_AUTOCHECKBOX: a toggle goes 0 <-> 1; BS_3STATE or BS_AUTO3STATE: 0, 1, 2.
    void SetCheckStyle(unsigned style);
    unsigned GetCheckStyle() const;

    // Appends an item, unchecked and enabled; its index, or -1 when not attached.
    int AddString(std::u16string_view text);
    int GetCount() const;
    std::u16string GetText(int index) const;
    // 0, 1 or 2; 0 for an index out of range.
    int GetCheck(int index) const;
    void SetCheck(int index, int state);
    void Enable(int index, bool enabled = true);
    bool IsEnabled(int index) const;
    // The selected item, or -1.
    int GetCurSel() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
