// The native stand-in for the desktop a user sits at. A headless dialog's modal run hands the
// dialog to the user the program installed (a test, or probe-host playing a script), who acts on
// it as a person would: clicks, check-box toggles, keys, combo picks. Without a user, a modal
// dialog ends as if Escape had been pressed.
//
// Process-wide, as the real desktop is: it lives in the shared COM stand-in library, so that a
// program and the add-in libraries it loads meet here.
#pragma once

#include <functional>
#include <string_view>

#include "platform/dialog_view.h"

namespace platform {

// A running headless dialog, as its user reaches it. Every input answers false when the control
// does not exist or cannot take that input (wrong kind, index out of range, the dialog has ended);
// an input the control ignores (a click on a greyed item) answers true and changes nothing.
class HeadlessDialog {
public:
    virtual DialogView View() const = 0;
    virtual bool Ended() const = 0;
    virtual bool Click(int id) = 0;                     // a mouse click on a button
    virtual bool ToggleItem(int id, int index) = 0;     // a click on an item's check box
    virtual bool KeyToggleItem(int id, int index) = 0;  // click the item's text, press Space
    virtual bool SelectEntry(int id, int index) = 0;    // pick a combo box entry
    virtual bool TypeText(int id, std::u16string_view text) = 0;  // replace a combo's edit text
    virtual void PressEscape() = 0;

protected:
    ~HeadlessDialog() = default;
};

using DesktopUser = std::function<void(HeadlessDialog&)>;

// Installs the user (empty: none) and answers the one it replaces.
DesktopUser SetDesktopUser(DesktopUser user);
// Called by a headless modal run: hands `dialog` to the user; false when there is none.
bool HandDialogToUser(HeadlessDialog& dialog);

}  // namespace platform
