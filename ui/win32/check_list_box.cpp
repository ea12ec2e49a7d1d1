// The Win32 check-list box: the dialog's list box with a window procedure in front that turns a
// click on an item's check box and the Space key into a toggle; each item's state lives in its item
// data (ui/check_list_box_state.h).
#include <windowsx.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/module_state.h"
#include "ui/check_list_box_state.h"
#include "ui/win32/model.h"

namespace ui {

namespace {

// The list box's own procedure, kept where a procedure left in the chain still finds it.
constexpr wchar_t kPrevious[] = L"vantrel.ui.CheckListBox.previous";

// Null when no check-list box hooked this list, or once the property was removed.
WNDPROC PreviousOf(HWND list) {
    return reinterpret_cast<WNDPROC>(GetPropW(list, kPrevious));
}

LRESULT CALLBACK ListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = PreviousOf(list);
    // A procedure still in a chain after the property went has nothing to forward to but the
    // default.
    if (!previous) return DefWindowProcW(list, message, wParam, lParam);
    CheckListBox::Impl* impl = CheckListBox::Impl::Of(list);
    if (message == WM_NCDESTROY) {
        // Detach runs before the previous procedure sees WM_NCDESTROY, while the window is still
        // valid.
        if (impl) impl->Detach();
        // Detach unhooks when no one has hooked in front of this procedure; else the list box
        // goes with it still here.
        RemovePropW(list, kPrevious);
        return CallWindowProcW(previous, list, message, wParam, lParam);
    }
    // Without the Impl property, as after a Detach that had to leave this procedure in place,
    // messages pass straight through.
    if (!impl) return CallWindowProcW(previous, list, message, wParam, lParam);

    std::optional<platform::ModuleStateGuard> guard;
    // Handlers run in the module state captured at SubclassDlgItem, as the dialog's own code does.
    if (impl->moduleState) guard.emplace(*impl->moduleState);
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:  // a quick second click on a check box toggles it again
            // Returning 0 keeps the list box from also handling a click on a check box; a click
            // elsewhere falls through unchanged.
            if (impl->OnButtonDown(wParam, lParam)) return 0;
            break;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) {
                // Asks the list box's own procedure, bypassing this one, for the selection; -1
                // (LB_ERR) when nothing is selected.
                const int selected = static_cast<int>(impl->CallPrevious(LB_GETCURSEL, 0, 0));
                if (selected >= 0) impl->Toggle(selected);
                // Space is swallowed even when nothing is selected.
                return 0;
            }
            break;
        case WM_CHAR:
            if (wParam == L' ') return 0;  // no incremental search for the Space that toggled
            break;
        default:
            break;
    }
    return CallWindowProcW(previous, list, message, wParam, lParam);
}

std::wstring ItemText(HWND list, UINT index) {
    // The length excludes the terminator, hence the extra element; LB_ERR is negative and yields
    // an empty string, as does an empty item.
    const auto length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (length <= 0) return {};
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
    const auto got = SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    return got <= 0 ? std::wstring() : std::wstring(text.data(), static_cast<std::size_t>(got));
}

}  // namespace

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    // Falls back to 96 when the screen DC cannot be had or reports no positive value.
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

void DrawListItem(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT whole = item.rcItem;
    if (item.itemID == static_cast<UINT>(-1)) {
        // An empty list box shows only where the focus is; the system toggles it.
        if (item.itemAction & ODA_FOCUS) DrawFocusRect(dc, &whole);
        return;
    }
    const CheckListBox::Impl* checkList = CheckListBox::Impl::Of(item.hwndItem);
    const auto data = static_cast<std::uintptr_t>(item.itemData);
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    // Greyed when the list box is disabled or, for an attached check list, the item's enabled bit
    // is clear; lists without a check list draw as plain items with no box.
    const bool greyed =
        (item.itemState & ODS_DISABLED) != 0 || (checkList && !check_list::EnabledOf(data));
    const check_list::ItemLayout layout =
        check_list::LayOutItem(whole.left, whole.top, whole.bottom, ScreenDpi());

    RECT text = whole;
    // The selection highlight covers only the text part, leaving the box column in window colour.
    if (checkList) text.left = layout.textLeft;
    FillRect(dc, &whole, GetSysColorBrush(COLOR_WINDOW));
    FillRect(dc, &text, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (checkList) {
        RECT box{layout.boxLeft, layout.boxTop, layout.boxRight, layout.boxBottom};
        UINT state = DFCS_BUTTONCHECK;
        const int check = check_list::CheckOf(data);
        if (check == 1) state |= DFCS_CHECKED;
        // Indeterminate replaces the check style, drawing a three-state box even when the list's
        // style is two-state.
        if (check == 2) state = DFCS_BUTTON3STATE | DFCS_CHECKED;
        if (greyed) state |= DFCS_INACTIVE;
        DrawFrameControl(dc, &box, DFC_BUTTON, state);
    }

    // Draws in the list box's font when it has one, and restores the DC's font, colour and mode
    // afterwards.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    const COLORREF oldColour = SetTextColor(dc, GetSysColor(greyed     ? COLOR_GRAYTEXT
                                                            : selected ? COLOR_HIGHLIGHTTEXT
                                                                       : COLOR_WINDOWTEXT));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    std::wstring caption = ItemText(item.hwndItem, item.itemID);
    RECT inner = text;
    inner.left += 2;
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &inner,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    if (oldFont) SelectObject(dc, oldFont);
    // The focus rectangle frames the text part only, matching the highlight.
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &text);
}

// ---- CheckListBox::Impl ----

CheckListBox::Impl* CheckListBox::Impl::Of(HWND list) {
    // The Impl stored under check_list::kProperty; null for a null window or a list no check-list
    // box holds.
    return list ? static_cast<Impl*>(GetPropW(list, check_list::kProperty)) : nullptr;
}

bool CheckListBox::Impl::Attach(HWND list, platform::ModuleState* state) {
    // Either property means the list is held, or was held by a box whose procedure is still in the
    // chain.
    if (Of(list) || PreviousOf(list)) return false;  // another check-list box has it
    // Owner-drawn item data without strings is the application's, not room for check states.
    const auto listStyle = GetWindowLongW(list, GWL_STYLE);
    if ((listStyle & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && !(listStyle & LBS_HASSTRINGS))
        return false;
    // Releases any window this Impl held before, so one Impl hooks at most one list.
    Detach();
    // The property is set before the procedure is swapped, so ListProcedure finds this Impl from
    // its first message.
    if (!SetPropW(list, check_list::kProperty, this)) return false;
    const auto old =
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListProcedure));
    // SetWindowLongPtrW answers 0 on failure; either failure restores the old procedure and drops
    // the property, leaving the list as it was.
    if (!old || !SetPropW(list, kPrevious, reinterpret_cast<HANDLE>(old))) {
        if (old) SetWindowLongPtrW(list, GWLP_WNDPROC, old);
        RemovePropW(list, check_list::kProperty);
        return false;
    }
    window = list;
    previous = reinterpret_cast<WNDPROC>(old);
    moduleState = state;
    // Repaints so the items redraw with their check boxes.
    InvalidateRect(list, nullptr, TRUE);
    return true;
}

void CheckListBox::Impl::Detach() {
    if (!window) return;
    // A destroyed window has nothing left to clean up; only the pointers are cleared.
    if (IsWindow(window)) {
        RemovePropW(window, check_list::kProperty);
        // Restores the old procedure only when this one is still in front; otherwise the chain
        // stays intact and kPrevious stays, so ListProcedure keeps forwarding without the Impl.
        if (GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ListProcedure)) {
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            RemovePropW(window, kPrevious);
        }
        InvalidateRect(window, nullptr, TRUE);
    }
    window = nullptr;
    previous = nullptr;
}

LRESULT CheckListBox::Impl::CallPrevious(UINT message, WPARAM wParam, LPARAM lParam) const {
    // Goes to the list box's own procedure, so these messages never re-enter ListProcedure's click
    // and key handling.
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

bool CheckListBox::Impl::Has(int index) const {
    return window && index >= 0 && index < CallPrevious(LB_GETCOUNT, 0, 0);
}

std::uintptr_t CheckListBox::Impl::Data(int index) const {
    // The item data packs the check state and the enabled bit (check_list::Pack).
    return static_cast<std::uintptr_t>(CallPrevious(LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void CheckListBox::Impl::SetData(int index, std::uintptr_t data) {
    CallPrevious(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
    // Setting item data does not redraw the item, so its rectangle is invalidated here.
    Repaint(index);
}

void CheckListBox::Impl::Repaint(int index) const {
    RECT rect;
    if (CallPrevious(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)) !=
        LB_ERR)
        InvalidateRect(window, &rect, TRUE);
}

void CheckListBox::Impl::Toggle(int index) {
    if (!Has(index)) return;
    const std::uintptr_t data = Data(index);
    // Greyed items never toggle or notify.
    if (!check_list::EnabledOf(data)) return;
    const int check = check_list::CheckOf(data);
    const bool threeState = style == BS_3STATE || style == BS_AUTO3STATE;
    // Example: three-state goes 0, 1, 2, 0; two-state turns 1 into 0 and 0 or 2 into 1. The item
    // stays enabled.
    SetData(index, check_list::Pack(threeState ? (check + 1) % 3 : (check == 1 ? 0 : 1), true));
    HWND list = window;
    // The parent gets a WM_COMMAND with the control id in the low word, CLBN_CHKCHANGE in the high
    // word and the list's handle.
    SendMessageW(GetParent(list), WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(list)), CLBN_CHKCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

bool CheckListBox::Impl::OnButtonDown(WPARAM wParam, LPARAM lParam) {
    const auto hit = CallPrevious(LB_ITEMFROMPOINT, 0, lParam);
    if (HIWORD(hit)) return false;  // below the last item
    const int index = LOWORD(hit);
    RECT rect;
    if (CallPrevious(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)) ==
        LB_ERR)
        return false;
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    // Same item rectangle and DPI as DrawListItem uses, so the hit area matches the drawn box.
    const check_list::ItemLayout layout =
        check_list::LayOutItem(rect.left, rect.top, rect.bottom, ScreenDpi());
    // Only the column left of the text counts; a click on the text falls through and only selects.
    if (x < rect.left || x >= layout.textLeft || y < rect.top || y >= rect.bottom) return false;
    // A greyed item's box takes no click at all: no focus, no selection, no notification.
    if (!check_list::EnabledOf(Data(index))) return true;
    // The list box selects the item and takes the focus as for any click; then it toggles.
    CallPrevious(WM_LBUTTONDOWN, wParam, lParam);
    // Toggling after the selection means a CLBN_CHKCHANGE handler calling GetCurSel already sees
    // the clicked item.
    Toggle(index);
    return true;
}

// ---- CheckListBox ----

CheckListBox::CheckListBox() : impl_(std::make_unique<Impl>()) {}

CheckListBox::~CheckListBox() {
    impl_->Detach();
}

bool CheckListBox::SubclassDlgItem(int id, Dialog& parent) {
    // Fails while the dialog has no window.
    if (!parent.impl_ || !parent.impl_->window) return false;
    HWND list = parent.impl_->Control(id, L"ListBox");
    // The dialog's module state is handed on so the list's input runs in it.
    return list && impl_->Attach(list, parent.impl_->moduleState);
}

void CheckListBox::SetCheckStyle(unsigned style) {
    // Takes effect at the next toggle; existing check states are kept, so a 2 still draws as
    // indeterminate after switching to two-state.
    impl_->style = style;
}

unsigned CheckListBox::GetCheckStyle() const {
    return impl_->style;
}

int CheckListBox::AddString(std::u16string_view text) {
    if (!impl_->window) return -1;
    // Copies code unit by code unit, as both are 16-bit on Windows.
    const std::wstring item(text.begin(), text.end());
    // Inserted at the end whatever the list box's sort style: items keep the order of adding.
    const auto index = impl_->CallPrevious(LB_INSERTSTRING, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(item.c_str()));
    if (index < 0) return -1;
    // A new item starts unchecked and enabled; a negative answer above covers LB_ERR and
    // LB_ERRSPACE.
    impl_->SetData(static_cast<int>(index), check_list::Pack(0, true));
    return static_cast<int>(index);
}

int CheckListBox::GetCount() const {
    return impl_->window ? static_cast<int>(impl_->CallPrevious(LB_GETCOUNT, 0, 0)) : 0;
}

std::u16string CheckListBox::GetText(int index) const {
    if (!impl_->Has(index)) return {};
    const std::wstring text = ItemText(impl_->window, static_cast<UINT>(index));
    return std::u16string(text.begin(), text.end());
}

int CheckListBox::GetCheck(int index) const {
    return impl_->Has(index) ? check_list::CheckOf(impl_->Data(index)) : 0;
}

void CheckListBox::SetCheck(int index, int state) {
    if (!impl_->Has(index) || state < 0 || state > 2) return;
    // Keeps the enabled bit; states outside 0..2 are ignored.
    impl_->SetData(index, check_list::Pack(state, check_list::EnabledOf(impl_->Data(index))));
}

void CheckListBox::Enable(int index, bool enabled) {
    if (!impl_->Has(index)) return;
    // Keeps the check state; SetData repaints so the box greys or ungreys.
    impl_->SetData(index, check_list::Pack(check_list::CheckOf(impl_->Data(index)), enabled));
}

bool CheckListBox::IsEnabled(int index) const {
    return impl_->Has(index) && check_list::EnabledOf(impl_->Data(index));
}

int CheckListBox::GetCurSel() const {
    // -1 when detached or when nothing is selected.
    return impl_->window ? static_cast<int>(impl_->CallPrevious(LB_GETCURSEL, 0, 0)) : -1;
}

}  // namespace ui
