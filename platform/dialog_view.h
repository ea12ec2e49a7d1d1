// What a user sees of a dialog: its frame and every control with its state, in tab order. The
// headless dialog backend describes itself this way, and a host's test driver reads a live Win32
// dialog into the same shape, so that both are checked by the same scripts.
#pragma once

#include <cstdint>
#include <string>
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

}  // namespace platform
