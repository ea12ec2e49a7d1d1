// What a user sees of a dialog: its frame and every control with its state, in tab order. The
// headless dialog backend describes itself this way, and a host's test driver reads a live Win32
// dialog into the same shape, so that both are checked by the same scripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DialogItemView {
    std::u16string text;
    int check = 0;  // check-list boxes: 0 unchecked, 1 checked, 2 indeterminate
    bool enabled = true;
};

struct DialogControlView {
    int id = -1;               // -1 for a control without an id of its own
    std::u16string className;  // "Button", "ListBox", "ComboBox", "Static"
    std::uint32_t style = 0;   // window style bits, WS_CHILD and WS_VISIBLE included
    std::u16string caption;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units, relative to the client area
    bool enabled = true;
    int check = 0;                      // buttons
    std::vector<DialogItemView> items;  // list box items, combo box entries
    int selection = -1;                 // list and combo boxes
    std::u16string editText;            // a combo box's edit field
};

struct DialogView {
    std::u16string title;
    std::uint32_t style = 0;
    int cx = 0, cy = 0;  // dialog units
    std::vector<DialogControlView> controls;
};

// A running dialog as its user reaches it: what it shows, and the inputs a person gives it. Every
// input answers false when the control does not exist or cannot take that input (wrong kind,
// index out of range, the dialog has ended); an input the control ignores (a click on a greyed
// item) answers true and changes nothing.
class UserFacingDialog {
public:
    virtual DialogView View() const = 0;  // frame and every control in tab order, with states
    virtual bool Open() const = 0;        // false once the dialog has ended

    virtual bool Click(int id) = 0;                               // mouse click on a button
    virtual bool ToggleItem(int id, int index) = 0;               // click on an item's check box
    virtual bool KeyToggleItem(int id, int index) = 0;            // click item text, press Space
    virtual bool SelectEntry(int id, int index) = 0;              // pick a combo box entry
    virtual bool TypeText(int id, std::u16string_view text) = 0;  // replace a combo's edit text
    virtual void PressEscape() = 0;

protected:
    ~UserFacingDialog() = default;
};

}  // namespace platform
