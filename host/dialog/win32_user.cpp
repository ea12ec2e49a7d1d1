// On Windows a dialog is a real window of the host's thread, running its own modal loop. A driver
// thread finds it and plays the user: it posts or sends the messages that a person's clicks and
// keys produce and waits until the host's thread has handled them, never calling the dialog's code.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/dialog/dialog_user.h"
#include "ui/check_list_box_state.h"

namespace probehost {

namespace {

// How long the driver waits for the host's thread to handle an input, to run host work, and for a
// dialog to close, before it reports the failure and goes on.
constexpr DWORD kInputTimeout = 10000;
constexpr DWORD kHostWorkTimeout = 30000;
constexpr DWORD kCloseTimeout = 5000;
constexpr DWORD kPollInterval = 10;

enum : UINT {
    kMarkerMessage = WM_APP + 0x100,  // wParam: the marker's number
    kRunMessage,                      // lParam: a new std::shared_ptr<HostJob>
    kEndMessage,                      // lParam: a dialog that would not close with Escape
};

void Report(const char* what) {
    std::fprintf(stderr, "dialog user: %s\n", what);
    std::fflush(stderr);
}

// Work handed to the host's thread; shared, so that a driver that gave up waiting leaves nothing
// dangling for the host to run later.
struct HostJob {
    std::function<void()> work;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::exception_ptr error;
    ~HostJob() {
        if (done) CloseHandle(done);
    }
};

// The windows the host's thread keeps for its dialogs: a shown main window that owns them, and a
// hidden message window through which the driver reaches the thread's message loop (the dialog's
// modal loop while one is open). Never freed: the windows go with their thread.
struct HostWindows {
    HWND main = nullptr;
    HWND messages = nullptr;
    DWORD thread = 0;
    std::atomic<unsigned long> answered{0};  // the highest marker number handled
    std::atomic<unsigned long> posted{0};
    HANDLE answer = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

LRESULT CALLBACK MessageWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* host = reinterpret_cast<HostWindows*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case kMarkerMessage:
            if (host) {
                unsigned long seen = host->answered.load();
                while (seen < wParam && !host->answered.compare_exchange_weak(seen, wParam)) {
                }
                SetEvent(host->answer);
            }
            return 0;
        case kRunMessage: {
            std::unique_ptr<std::shared_ptr<HostJob>> job(
                reinterpret_cast<std::shared_ptr<HostJob>*>(lParam));
            try {
                (*job)->work();
            } catch (...) {
                (*job)->error = std::current_exception();
            }
            SetEvent((*job)->done);
            return 0;
        }
        case kEndMessage: {
            auto dialog = reinterpret_cast<HWND>(lParam);
            if (IsWindow(dialog)) EndDialog(dialog, IDCANCEL);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

HostWindows& HostWindowsOfThisThread() {
    thread_local HostWindows* host = nullptr;
    if (host) return *host;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW mainClass{};
    mainClass.lpfnWndProc = DefWindowProcW;
    mainClass.hInstance = instance;
    mainClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    mainClass.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
    mainClass.lpszClassName = L"probe-host.main";
    RegisterClassW(&mainClass);
    WNDCLASSW messageClass{};
    messageClass.lpfnWndProc = MessageWindowProcedure;
    messageClass.hInstance = instance;
    messageClass.lpszClassName = L"probe-host.messages";
    RegisterClassW(&messageClass);

    host = new HostWindows;
    host->thread = GetCurrentThreadId();
    host->main = CreateWindowExW(0, mainClass.lpszClassName, L"probe-host", WS_OVERLAPPEDWINDOW, 0,
                                 0, 800, 600, nullptr, nullptr, instance, nullptr);
    host->messages = CreateWindowExW(0, messageClass.lpszClassName, L"", 0, 0, 0, 0, 0,
                                     HWND_MESSAGE, nullptr, instance, nullptr);
    if (host->messages)
        SetWindowLongPtrW(host->messages, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
    if (host->main) {
        ShowWindow(host->main, SW_SHOWNORMAL);
        UpdateWindow(host->main);
    }
    return *host;
}

// The owner of a dialog is the thread's active window.
void Activate(const HostWindows& host) {
    if (!host.main || GetActiveWindow()) return;
    SetForegroundWindow(host.main);
    SetActiveWindow(host.main);
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

std::wstring WindowText(HWND window) {
    // Reads the window's own text without a message: a combo box's caption, not its edit field.
    wchar_t text[512];
    const int length = InternalGetWindowText(window, text, 512);
    return std::wstring(text, static_cast<std::size_t>(std::max(length, 0)));
}

std::u16string U16(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string ClassOf(HWND window) {
    wchar_t name[64];
    const int length = GetClassNameW(window, name, 64);
    const std::wstring actual(name, static_cast<std::size_t>(std::max(length, 0)));
    for (const wchar_t* known : {L"Button", L"ListBox", L"ComboBox", L"Static", L"Edit"})
        if (lstrcmpiW(actual.c_str(), known) == 0) return U16(known);
    return U16(actual);
}

bool IsDialogWindow(HWND window) {
    wchar_t name[16];
    return GetClassNameW(window, name, 16) > 0 && lstrcmpW(name, L"#32770") == 0;
}

BOOL CALLBACK CollectDialog(HWND window, LPARAM list) {
    if (IsDialogWindow(window) && IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The shown dialogs of `thread`.
std::vector<HWND> DialogsOf(DWORD thread) {
    std::vector<HWND> found;
    EnumThreadWindows(thread, &CollectDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

class Win32User final : public DialogUser {
public:
    Win32User(HWND dialog, HostWindows& host) : dialog_(dialog), host_(host) {}

    platform::DialogView View() const override;
    bool Open() const override { return IsWindow(dialog_) && IsWindowVisible(dialog_); }
    bool Click(int id) override;
    bool ToggleItem(int id, int index) override;
    bool KeyToggleItem(int id, int index) override;
    bool SelectEntry(int id, int index) override;
    bool TypeText(int id, std::u16string_view text) override;
    void PressEscape() override;
    void RunOnHostThread(const std::function<void()>& work) override;

    // Waits until the dialog window is gone.
    bool WaitClosed(DWORD timeout) const;

private:
    struct Scale {
        int x = 4, y = 8;  // pixels per 4 horizontal and 8 vertical dialog units
    };

    HWND Child(int id, const wchar_t* className);
    LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const;
    void PostClick(HWND window, int x, int y) const;
    void PostKey(HWND window, UINT key) const;
    // Waits until the host's thread has handled everything posted so far (or the dialog is gone).
    bool Settle() const;
    // A click on item `index` of list `id`: on its check box, or on its text followed by Space.
    bool ClickItem(int id, int index, bool onCheckBox);
    // The list's item rectangle, scrolled into view first.
    bool ItemRect(HWND list, int index, RECT& rect) const;
    int ItemCount(HWND control, UINT message) const;
    std::u16string ItemText(HWND control, UINT lengthMessage, UINT textMessage, int index) const;
    Scale ScaleOf() const;
    // The combo box's height with its list dropped down, as its template gave it; 0 if unknown.
    int DroppedHeight(HWND combo, std::uint32_t style) const;

    HWND dialog_;
    HostWindows& host_;
};

HWND Win32User::Child(int id, const wchar_t* className) {
    if (!Open()) return nullptr;
    HWND control = GetDlgItem(dialog_, id);
    return control && ClassOf(control) == U16(className) ? control : nullptr;
}

LRESULT Win32User::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kInputTimeout,
                             &result)) {
        if (IsWindow(window)) Report("the dialog's thread did not answer a message in time");
        return 0;
    }
    return static_cast<LRESULT>(result);
}

void Win32User::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
    PostMessageW(window, message, wParam, lParam);
}

void Win32User::PostClick(HWND window, int x, int y) const {
    const LPARAM at = MAKELPARAM(x, y);
    Post(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    Post(window, WM_LBUTTONUP, 0, at);
}

void Win32User::PostKey(HWND window, UINT key) const {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    Post(window, WM_KEYDOWN, key, scan | 1);
    Post(window, WM_KEYUP, key, scan | 1 | static_cast<LPARAM>(0xC0000000u));
}

bool Win32User::Settle() const {
    // Messages posted to one thread are handled in order: once the marker is, so is the input.
    const unsigned long marker = ++host_.posted;
    if (!PostMessageW(host_.messages, kMarkerMessage, marker, 0)) return false;
    const ULONGLONG deadline = GetTickCount64() + kInputTimeout;
    while (host_.answered.load() < marker) {
        if (!IsWindow(dialog_)) return true;  // closed by the input: its handling is over
        if (GetTickCount64() > deadline) {
            Report("the dialog's thread did not handle an input in time");
            return false;
        }
        WaitForSingleObject(host_.answer, kPollInterval);
    }
    return true;
}

bool Win32User::WaitClosed(DWORD timeout) const {
    const ULONGLONG deadline = GetTickCount64() + timeout;
    while (IsWindow(dialog_)) {
        if (GetTickCount64() > deadline) return false;
        Sleep(kPollInterval);
    }
    return true;
}

Win32User::Scale Win32User::ScaleOf() const {
    RECT units{0, 0, 4, 8};
    if (MapDialogRect(dialog_, &units) && units.right > 0 && units.bottom > 0)
        return {static_cast<int>(units.right), static_cast<int>(units.bottom)};
    // The dialog manager's own rule: the font's average letter width and its height.
    Scale scale;
    const auto font = reinterpret_cast<HFONT>(Send(dialog_, WM_GETFONT));
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW metrics{};
    SIZE size{};
    static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    if (GetTextMetricsW(dc, &metrics) && GetTextExtentPoint32W(dc, kLetters, 52, &size))
        scale = {static_cast<int>((size.cx / 26 + 1) / 2), static_cast<int>(metrics.tmHeight)};
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return scale;
}

bool RunsOnWine() {
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

int Win32User::DroppedHeight(HWND combo, std::uint32_t style) const {
    RECT dropped{};
    // The answer is not always nonzero on success: the rectangle tells.
    Send(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    const int height = static_cast<int>(dropped.bottom - dropped.top);
    if (height <= 0 || !RunsOnWine()) return height;
    // Wine measures only the list part: less the closed combo box and its frame (3 pixels with
    // an edit field, 4 without).
    RECT closed;
    GetWindowRect(combo, &closed);
    const int frame = (style & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST ? 4 : 3;
    return height + static_cast<int>(closed.bottom - closed.top) + frame;
}

int Win32User::ItemCount(HWND control, UINT message) const {
    return std::max(0, static_cast<int>(Send(control, message)));
}

std::u16string Win32User::ItemText(HWND control, UINT lengthMessage, UINT textMessage,
                                   int index) const {
    const auto length = Send(control, lengthMessage, static_cast<WPARAM>(index));
    if (length <= 0) return {};
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
    const auto got = Send(control, textMessage, static_cast<WPARAM>(index),
                          reinterpret_cast<LPARAM>(text.data()));
    return got <= 0 ? std::u16string()
                    : std::u16string(text.begin(), text.begin() + std::min<LRESULT>(got, length));
}

platform::DialogView Win32User::View() const {
    platform::DialogView view;
    if (!IsWindow(dialog_)) return view;
    const Scale scale = ScaleOf();
    auto unitsX = [&](LONG pixels) {
        return static_cast<int>((pixels * 4 * 2 + scale.x) / (2 * scale.x));
    };
    auto unitsY = [&](LONG pixels) {
        return static_cast<int>((pixels * 8 * 2 + scale.y) / (2 * scale.y));
    };
    view.title = U16(WindowText(dialog_));
    view.style = static_cast<std::uint32_t>(GetWindowLongW(dialog_, GWL_STYLE));
    RECT client;
    GetClientRect(dialog_, &client);
    view.cx = unitsX(client.right);
    view.cy = unitsY(client.bottom);

    for (HWND child = GetWindow(dialog_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        platform::DialogControlView control;
        const int id = GetDlgCtrlID(child);
        control.id = id == 0xFFFF ? -1 : id;  // a 16-bit template's -1
        control.className = ClassOf(child);
        control.style = static_cast<std::uint32_t>(GetWindowLongW(child, GWL_STYLE));
        // The dialog manager turns a template's WS_BORDER into a sunken edge: still a border.
        if (GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) control.style |= WS_BORDER;
        control.caption = U16(WindowText(child));
        control.enabled = IsWindowEnabled(child) != FALSE;
        RECT rect;
        GetWindowRect(child, &rect);
        if (control.className == u"ComboBox") {
            const int height = DroppedHeight(child, control.style);
            if (height > 0) rect.bottom = rect.top + height;
        }
        MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&rect), 2);
        control.x = unitsX(rect.left);
        control.y = unitsY(rect.top);
        // The dialog manager scales position and size each on its own.
        control.cx = unitsX(rect.right - rect.left);
        control.cy = unitsY(rect.bottom - rect.top);

        if (control.className == u"Button") {
            control.check = static_cast<int>(Send(child, BM_GETCHECK));
        } else if (control.className == u"ListBox") {
            const bool checkList = GetPropW(child, ui::check_list::kProperty) != nullptr;
            for (int i = 0, n = ItemCount(child, LB_GETCOUNT); i < n; ++i) {
                platform::DialogItemView item;
                item.text = ItemText(child, LB_GETTEXTLEN, LB_GETTEXT, i);
                if (checkList) {
                    const auto data = static_cast<std::uintptr_t>(Send(child, LB_GETITEMDATA, i));
                    item.check = ui::check_list::CheckOf(data);
                    item.enabled = ui::check_list::EnabledOf(data);
                }
                control.items.push_back(std::move(item));
            }
            control.selection = static_cast<int>(Send(child, LB_GETCURSEL));
        } else if (control.className == u"ComboBox") {
            for (int i = 0, n = ItemCount(child, CB_GETCOUNT); i < n; ++i)
                control.items.push_back(
                    {ItemText(child, CB_GETLBTEXTLEN, CB_GETLBTEXT, i), 0, true});
            control.selection = static_cast<int>(Send(child, CB_GETCURSEL));
            const auto length = Send(child, WM_GETTEXTLENGTH);
            if (length > 0) {
                std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
                const auto got =
                    Send(child, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
                control.editText.assign(text.begin(),
                                        text.begin() + std::clamp<LRESULT>(got, 0, length));
            }
        }
        view.controls.push_back(std::move(control));
    }
    return view;
}

bool Win32User::Click(int id) {
    HWND button = Child(id, L"Button");
    if (!button) return false;
    if (!IsWindowEnabled(button)) return true;  // a greyed button never sees the click
    RECT client;
    GetClientRect(button, &client);
    PostClick(button, client.right / 2, client.bottom / 2);
    return Settle();
}

bool Win32User::ItemRect(HWND list, int index, RECT& rect) const {
    if (index < 0 || index >= ItemCount(list, LB_GETCOUNT)) return false;
    RECT client;
    GetClientRect(list, &client);
    if (Send(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)) ==
        LB_ERR)
        return false;
    if (rect.top < client.top || rect.bottom > client.bottom) {
        Send(list, LB_SETTOPINDEX, static_cast<WPARAM>(index));
        if (Send(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&rect)) == LB_ERR)
            return false;
    }
    return true;
}

bool Win32User::ClickItem(int id, int index, bool onCheckBox) {
    HWND list = Child(id, L"ListBox");
    RECT item;
    if (!list || !ItemRect(list, index, item)) return false;
    if (!IsWindowEnabled(list)) return true;
    const ui::check_list::ItemLayout layout =
        ui::check_list::LayOutItem(item.left, item.top, item.bottom, ScreenDpi());
    if (onCheckBox) {
        PostClick(list, (layout.boxLeft + layout.boxRight) / 2,
                  (layout.boxTop + layout.boxBottom) / 2);
    } else {
        PostClick(list, (layout.textLeft + item.right) / 2, (item.top + item.bottom) / 2);
        PostKey(list, VK_SPACE);
    }
    return Settle();
}

bool Win32User::ToggleItem(int id, int index) {
    return ClickItem(id, index, true);
}

bool Win32User::KeyToggleItem(int id, int index) {
    return ClickItem(id, index, false);
}

bool Win32User::SelectEntry(int id, int index) {
    HWND combo = Child(id, L"ComboBox");
    if (!combo || index < 0 || index >= ItemCount(combo, CB_GETCOUNT)) return false;
    if (!IsWindowEnabled(combo)) return true;
    // What a pick in the dropped-down list tells the dialog, in the order the combo box tells it.
    const WORD control = static_cast<WORD>(GetDlgCtrlID(combo));
    const auto notify = [&](WORD code) {
        Send(dialog_, WM_COMMAND, MAKEWPARAM(control, code), reinterpret_cast<LPARAM>(combo));
    };
    notify(CBN_DROPDOWN);
    Send(combo, CB_SETCURSEL, static_cast<WPARAM>(index));
    notify(CBN_SELCHANGE);
    notify(CBN_SELENDOK);
    notify(CBN_CLOSEUP);
    return true;
}

bool Win32User::TypeText(int id, std::u16string_view text) {
    HWND combo = Child(id, L"ComboBox");
    if (!combo || (GetWindowLongW(combo, GWL_STYLE) & CBS_DROPDOWNLIST) != CBS_DROPDOWN)
        return false;
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(combo, &info) || !info.hwndItem) return false;
    if (!IsWindowEnabled(combo)) return true;
    HWND edit = info.hwndItem;
    RECT client;
    GetClientRect(edit, &client);
    PostClick(edit, client.right / 2, client.bottom / 2);
    if (!Settle()) return false;
    Send(edit, EM_SETSEL, 0, -1);
    // Typing replaces the selected text; an empty text is a Backspace over it.
    if (text.empty()) Post(edit, WM_CHAR, VK_BACK, 1);
    for (char16_t c : text)
        Post(edit, WM_CHAR, c, 1);
    return Settle();
}

void Win32User::PressEscape() {
    if (!Open()) return;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    HWND target = GetGUIThreadInfo(host_.thread, &info) ? info.hwndFocus : nullptr;
    if (!target || (target != dialog_ && !IsChild(dialog_, target))) target = dialog_;
    PostKey(target, VK_ESCAPE);
    Settle();
}

void Win32User::RunOnHostThread(const std::function<void()>& work) {
    auto job = std::make_shared<HostJob>();
    job->work = work;
    auto* message = new std::shared_ptr<HostJob>(job);
    if (!job->done ||
        !PostMessageW(host_.messages, kRunMessage, 0, reinterpret_cast<LPARAM>(message))) {
        delete message;
        Report("could not reach the host's thread");
        return;
    }
    if (WaitForSingleObject(job->done, kHostWorkTimeout) != WAIT_OBJECT_0) {
        Report("the host's thread did not run the work in time");
        return;
    }
    if (job->error) std::rethrow_exception(job->error);
}

// The driver thread: hands each dialog the host's thread opens to the caller's user, and closes
// it when the caller leaves it open.
class Driver {
public:
    Driver(HostWindows& host, const std::function<void(DialogUser&)>& onDialog)
        : host_(host), onDialog_(onDialog), finished_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        for (HWND dialog : DialogsOf(host_.thread))
            seen_.insert(dialog);  // already open: someone else's
        thread_ = std::thread([this] { Run(); });
    }
    ~Driver() {
        Stop();
        if (finished_) CloseHandle(finished_);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Stops the driver; the host's thread keeps handling messages meanwhile, so that a user still
    // at work (or host work it hands over) can finish.
    void Stop() {
        if (!thread_.joinable()) return;
        stop_ = true;
        bool quit = false;
        while (MsgWaitForMultipleObjects(1, &finished_, FALSE, INFINITE, QS_ALLINPUT) ==
               WAIT_OBJECT_0 + 1) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) {
                    quit = true;
                    continue;
                }
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        thread_.join();
        if (quit) PostQuitMessage(0);
    }

    int Opened() const { return opened_; }
    std::exception_ptr Error() const { return error_; }

private:
    HWND NextDialog() {
        for (auto it = seen_.begin(); it != seen_.end();)
            it = IsWindow(*it) ? std::next(it) : seen_.erase(it);
        HWND found = nullptr;
        for (HWND dialog : DialogsOf(host_.thread)) {
            if (seen_.count(dialog)) continue;
            // Of several, the innermost modal one is the one that takes input.
            if (!found || IsWindowEnabled(dialog)) found = dialog;
        }
        return found;
    }

    void Run() {
        while (!stop_) {
            HWND dialog = NextDialog();
            if (!dialog) {
                Sleep(kPollInterval);
                continue;
            }
            seen_.insert(dialog);
            ++opened_;
            Win32User user(dialog, host_);
            try {
                onDialog_(user);
            } catch (...) {
                if (!error_) error_ = std::current_exception();
            }
            if (!user.Open()) continue;
            user.PressEscape();
            if (user.WaitClosed(kCloseTimeout)) continue;
            // As a modal run that refuses Cancel ends all the same.
            Report("a dialog stayed open after Escape; ending it");
            PostMessageW(host_.messages, kEndMessage, 0, reinterpret_cast<LPARAM>(dialog));
            if (!user.WaitClosed(kCloseTimeout)) Report("a dialog could not be closed");
        }
        SetEvent(finished_);
    }

    HostWindows& host_;
    const std::function<void(DialogUser&)>& onDialog_;
    HANDLE finished_;
    std::atomic<bool> stop_{false};
    std::set<HWND> seen_;
    int opened_ = 0;
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace

int WatchDialogs(const std::function<void()>& call,
                 const std::function<void(DialogUser&)>& onDialog) {
    HostWindows& host = HostWindowsOfThisThread();
    Activate(host);
    Driver driver(host, onDialog);
    call();  // when it throws, the driver's destructor stops it first
    driver.Stop();
    if (driver.Error()) std::rethrow_exception(driver.Error());
    return driver.Opened();
}

}  // namespace probehost
