// How a Win32 check-list box keeps its per-item state and lays out its items. The list box
// window holds everything, so that a test driver on another thread reads a live dialog through
// messages alone (LB_GETITEMDATA, LB_GETITEMRECT, GetPropW) without touching the dialog's objects.
#pragma once

#include <cstdint>

namespace ui::check_list {

// The window property that marks a list box as an attached check-list box. Only then is its item
// data the state below; a plain list box's items are unchecked and enabled.
inline constexpr wchar_t kProperty[] = L"vantrel.ui.CheckListBox";

// Item data (LB_SETITEMDATA) of a check-list box item:
//   bits 0-1  check state: 0 unchecked, 1 checked, 2 indeterminate
//   bit 2     set when the item is disabled (drawn greyed, the user cannot toggle it)
// A new item's data is 0: unchecked and enabled.
inline constexpr std::uintptr_t kCheckMask = 0x3;
inline constexpr std::uintptr_t kDisabled = 0x4;

constexpr std::uintptr_t Pack(int check, bool enabled) {
    return (static_cast<std::uintptr_t>(check) & kCheckMask) | (enabled ? 0 : kDisabled);
}
constexpr int CheckOf(std::uintptr_t data) {
    return static_cast<int>(data & kCheckMask);
}
constexpr bool EnabledOf(std::uintptr_t data) {
    return (data & kDisabled) == 0;
}

// Item layout, in pixels within the item's rectangle (LB_GETITEMRECT): a square check box near the
// left edge, vertically centred, 13 pixels at 96 dpi and never taller than the item less 2; a
// click left of `textLeft` hits the check box, the text starts at `textLeft`.
struct ItemLayout {
    int boxLeft, boxTop, boxRight, boxBottom;
    int textLeft;
};

constexpr ItemLayout LayOutItem(int left, int top, int bottom, int dpi) {
    const int height = bottom - top;
    int side = (13 * dpi + 48) / 96;
    if (side > height - 2) side = height - 2;
    if (side < 0) side = 0;
    const int boxLeft = left + 2;
    const int boxTop = top + (height - side) / 2;
    return {boxLeft, boxTop, boxLeft + side, boxTop + side, boxLeft + side + 3};
}

}  // namespace ui::check_list
