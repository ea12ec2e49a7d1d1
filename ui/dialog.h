// The least dialog framework a settings dialog needs: a modal dialog built from a template in the
// current module's resources, with init/OK/Cancel hooks, a command map that dispatches WM_COMMAND
// notifications by control id and notification code, radio-group and combo-box helpers.
//
// Two backends share this interface: real windows on Windows (ui/win32), and in-memory controls
// elsewhere (ui/headless) that a test or probe-host drives as a user would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/styles.h"

namespace ui {

class Dialog;
class CheckListBox;

// One entry of a command map: the notification `code` from control `id` runs `handler`; an entry
// without a handler checks `id` within the radio range first..last.
struct CommandEntry {
    int id;
    unsigned code;
    void (Dialog::*handler)();
    int first;
    int last;
};

template <class D>
inline CommandEntry OnCommand(int id, unsigned code, void (D::*handler)()) {
    return {id, code, static_cast<void (Dialog::*)()>(handler), 0, 0};
}
constexpr CommandEntry CheckWithin(int id, int first, int last) {
    return {id, BN_CLICKED, nullptr, first, last};
}

struct CommandMap {
    const CommandEntry* entries;
    std::size_t count;
};

class Dialog {
public:
    explicit Dialog(int templateId);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog modally from template `templateId` of the current module, owned by the
    // calling thread's active window. Answers how it was ended (IDOK, IDCANCEL), or -1 when it
    // could not be created; then nothing of the dialog's own code ran.
    std::intptr_t DoModal();
    // Ends the modal run with `result` once the current message is handled.
    void EndDialog(int result);
    // Between the start of DoModal and the end of its run.
    bool IsRunning() const;

    int TemplateId() const { return templateId_; }

protected:
    // The dialog's commands; the default has none. IDOK and IDCANCEL that the map does not name
    // run OnOK and OnCancel.
    virtual const CommandMap& GetCommandMap() const;
    // Called once the controls exist; answers whether the framework sets the initial focus.
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    // Checks `check` and unchecks every other radio button whose id lies in first..last.
    void CheckRadioButton(int first, int last, int check);
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; BST_UNCHECKED for a missing control.
    int IsDlgButtonChecked(int id) const;

    // Combo box helpers (CB_RESETCONTENT, CB_ADDSTRING, CB_SETCURSEL, CB_GETCURSEL).
    void ComboResetContent(int id);
    int ComboAddString(int id, std::u16string_view text);
    void ComboSetCurSel(int id, int index);
    int ComboGetCurSel(int id) const;

private:
    friend class CheckListBox;
    struct Impl;

    // Runs a command notification through the map.
    void DispatchCommand(int id, unsigned code);

    int templateId_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
