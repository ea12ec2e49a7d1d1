// The headless backend's controls: plain data built from a dialog template, changed by the
// dialog's code and by the user's input as the real controls would be.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog_view.h"
#include "platform/native/desktop.h"
#include "ui/check_list_box.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"

namespace platform {
struct ModuleState;
}

namespace ui {

namespace headless {

struct Control {
    platform::DialogControlView view;
    unsigned checkStyle = 0;                  // of an attached check-list box
    CheckListBox::Impl* checkList = nullptr;  // attached check-list box, if any

    unsigned ButtonType() const { return view.style & BS_TYPEMASK; }
    bool IsButton() const { return view.className == u"Button"; }
    bool IsList() const { return view.className == u"ListBox"; }
    bool IsCombo() const { return view.className == u"ComboBox"; }
};

}  // namespace headless

struct Dialog::Impl final : platform::HeadlessDialog {
    Impl(Dialog& owner, const DialogTemplate& dialogTemplate);
    ~Impl();

    headless::Control* Find(int id);
    const headless::Control* Find(int id) const;

    // platform::HeadlessDialog: the user's side.
    platform::DialogView View() const override;
    bool Open() const override { return !ended; }
    bool Click(int id) override;
    bool ToggleItem(int id, int index) override;
    bool KeyToggleItem(int id, int index) override;
    bool SelectEntry(int id, int index) override;
    bool TypeText(int id, std::u16string_view text) override;
    void PressEscape() override;

    // The list `id` when it has item `index` and the dialog still runs, else null.
    headless::Control* ListWithItem(int id, int index);
    // Selects item `index` of a list as a click on it does; notifies LBN_SELCHANGE on a change.
    void SelectItem(headless::Control& list, int index);
    // Toggles the selected item of an attached check-list box and notifies the parent.
    void ToggleSelected(headless::Control& list);

    Dialog& owner;
    const DialogTemplate& dialogTemplate;
    platform::ModuleState* moduleState;  // current at DoModal; every input runs in it
    std::vector<headless::Control> controls;
    bool ended = false;
    int result = IDCANCEL;
};

struct CheckListBox::Impl {
    Dialog::Impl* dialog = nullptr;  // null when not attached, or after the dialog ended
    int id = 0;
    unsigned style = BS_CHECKBOX;

    headless::Control* Control() const { return dialog ? dialog->Find(id) : nullptr; }
};

}  // namespace ui
