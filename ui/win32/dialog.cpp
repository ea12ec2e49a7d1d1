// The Win32 dialog: a system dialog box from the current module's template, run modally by the
// dialog manager, which also turns Escape into IDCANCEL.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/module_state.h"
#include "ui/check_list_box_state.h"
#include "ui/win32/model.h"

namespace ui {

namespace {

// Over the owner when it is shown, else over the work area; never partly off the work area.
void Centre(HWND dialog) {
    RECT self;
    GetWindowRect(dialog, &self);
    HWND owner = GetWindow(dialog, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // The owner's monitor is used when there is an owner, so a dialog whose owner sits on a second
    // monitor stays on that monitor's work area.
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT area = monitor.rcWork;
    RECT over = area;
    // A hidden or minimised owner has no useful rectangle, so the dialog is centred on the work
    // area instead.
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    int x = over.left + (over.right - over.left - width) / 2;
    int y = over.top + (over.bottom - over.top - height) / 2;
    // Clamping keeps the whole dialog on the work area: with a work area from 0 to 1920 and a
    // width of 600, a computed x of 1500 becomes 1320; a dialog wider than the area keeps its left
    // edge at area.left, because max is applied last.
    x = std::max<int>(area.left, std::min<int>(x, area.right - width));
    y = std::max<int>(area.top, std::min<int>(y, area.bottom - height));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Item height of an owner-drawn list box: the dialog font's line, and room for the check box.
UINT ItemHeight(HWND dialog) {
    HDC dc = GetDC(dialog);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    // The dialog's font is selected so that the metrics match the drawn text; when WM_GETFONT
    // returns null, the DC's default font is measured.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    if (old) SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    // Example: a font 13 pixels high and a check box 13 pixels high give max(13, 15) = 15, so the
    // box keeps one pixel of room above and below.
    const check_list::ItemLayout box = check_list::LayOutItem(0, 0, 1000, ScreenDpi());
    return static_cast<UINT>(std::max<LONG>(metrics.tmHeight, box.boxBottom - box.boxTop + 2));
}

bool HasClass(HWND window, const wchar_t* className) {
    wchar_t actual[32];
    return window && GetClassNameW(window, actual, 32) > 0 && lstrcmpiW(actual, className) == 0;
}

}  // namespace

// Per thread, so dialogs created on different threads never claim each other's Impl.
thread_local Dialog::Impl* Dialog::Impl::creating = nullptr;

INT_PTR CALLBACK Dialog::Impl::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, DWLP_USER));
    // The first message for a new window finds DWLP_USER zero and claims the pending Impl;
    // clearing creating stops a later window from claiming the same one.
    if (!impl && creating) {
        impl = std::exchange(creating, nullptr);
        impl->window = window;
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(impl));
    }
    if (!impl) return FALSE;
    // The guard lives only for this one message, so the module state is switched back when the
    // handler returns.
    std::optional<platform::ModuleStateGuard> guard;
    if (impl->moduleState) guard.emplace(*impl->moduleState);
    return impl->Handle(message, wParam, lParam);
}

INT_PTR Dialog::Impl::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            initialised = true;
            Centre(window);
            // WM_INITDIALOG semantics: TRUE lets the dialog manager focus the first control, and
            // FALSE means OnInitDialog set the focus itself.
            return owner.OnInitDialog() ? TRUE : FALSE;
        case WM_COMMAND:
            owner.DispatchCommand(LOWORD(wParam), HIWORD(wParam));
            // Every command, IDOK and IDCANCEL included, goes to the owner, so the run ends only
            // when the owner calls EndDialog.
            return TRUE;
        case WM_MEASUREITEM: {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (item->CtlType != ODT_LISTBOX) return FALSE;
            item->itemHeight = ItemHeight(window);
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlType != ODT_LISTBOX) return FALSE;
            DrawListItem(*item);
            return TRUE;
        }
        case WM_NCDESTROY:
            // Clearing the pointer sends stray later messages to the early FALSE, and a null
            // window turns the Dialog's control calls into no-ops.
            SetWindowLongPtrW(window, DWLP_USER, 0);
            window = nullptr;
            return FALSE;
        default:
            return FALSE;
    }
}

HWND Dialog::Impl::Control(int id, const wchar_t* className) const {
    HWND control = window ? GetDlgItem(window, id) : nullptr;
    return HasClass(control, className) ? control : nullptr;
}

// ---- Dialog ----

Dialog::Dialog(int templateId) : templateId_(templateId) {}

Dialog::~Dialog() = default;

std::intptr_t Dialog::DoModal() {
    // A second DoModal on a running Dialog opens no second box.
    if (impl_) return -1;  // already running
    platform::ModuleState* state = platform::CurrentModuleState();
    impl_ = std::make_unique<Impl>(*this, state);
    Impl* const outer = std::exchange(Impl::creating, impl_.get());
    const INT_PTR result =
        DialogBoxParamW(state ? state->instance : nullptr, MAKEINTRESOURCEW(templateId_),
                        GetActiveWindow(), &Impl::Procedure, reinterpret_cast<LPARAM>(impl_.get()));
    Impl::creating = outer;
    // When creation fails before WM_INITDIALOG, the result is not from EndDialog, so it is
    // replaced by -1.
    const bool created = impl_->initialised;
    // Once the run is over, IsRunning answers false and the control methods do nothing.
    impl_.reset();
    return created ? result : -1;
}

void Dialog::EndDialog(int result) {
    // ended makes a second EndDialog during the same run, such as Cancel arriving after OK, a
    // no-op.
    if (!impl_ || !impl_->window || impl_->ended) return;
    impl_->ended = true;
    ::EndDialog(impl_->window, result);
}

bool Dialog::IsRunning() const {
    return impl_ != nullptr;
}

void Dialog::CheckRadioButton(int first, int last, int check) {
    if (impl_ && impl_->window) ::CheckRadioButton(impl_->window, first, last, check);
}

int Dialog::IsDlgButtonChecked(int id) const {
    // The class check means an id that names another kind of control answers BST_UNCHECKED instead
    // of being sent BM_GETCHECK.
    HWND button = impl_ ? impl_->Control(id, L"Button") : nullptr;
    return button ? static_cast<int>(SendMessageW(button, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

void Dialog::ComboResetContent(int id) {
    if (HWND combo = impl_ ? impl_->Control(id, L"ComboBox") : nullptr)
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
}

int Dialog::ComboAddString(int id, std::u16string_view text) {
    HWND combo = impl_ ? impl_->Control(id, L"ComboBox") : nullptr;
    if (!combo) return -1;
    const std::wstring entry(text.begin(), text.end());
    const auto index =
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    // CB_ERR and CB_ERRSPACE are negative and both become -1.
    return index < 0 ? -1 : static_cast<int>(index);
}

void Dialog::ComboSetCurSel(int id, int index) {
    HWND combo = impl_ ? impl_->Control(id, L"ComboBox") : nullptr;
    if (!combo) return;
    // -1 clears the selection and the edit field; other bad indexes change nothing.
    if (index != -1 && (index < 0 || index >= SendMessageW(combo, CB_GETCOUNT, 0, 0))) return;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Dialog::ComboGetCurSel(int id) const {
    HWND combo = impl_ ? impl_->Control(id, L"ComboBox") : nullptr;
    // With no selection CB_GETCURSEL gives CB_ERR, which is -1, the same answer as for a missing
    // control.
    return combo ? static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1;
}

}  // namespace ui
