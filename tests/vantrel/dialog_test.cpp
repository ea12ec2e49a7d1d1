// The settings dialog as the host's user meets it: its layout read back from the running dialog
// (the real window on Windows, the headless one natively), a dialog that cannot be created, and a
// host that lets go of the add-in while the dialog is open.
#include <string>

#include "host/dialog/dialog_user.h"
#include "probe-addin/module_globals.h"
#include "tests/vantrel/vantrel_fixture.h"
#include "ui/dialog_template.h"
#include "ui/styles.h"

namespace {

using TurboDialog = VantrelFixture;
using probehost::DialogUser;
using probehost::WatchDialogs;

struct Expected {
    int id;
    const char16_t* className;
    const char16_t* caption;
    int x, y, cx, cy;
    std::uint32_t style;  // the bits that must be set
};

constexpr std::uint32_t kList = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
                                LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
constexpr std::uint32_t kAutoRadio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr std::uint32_t kRadio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON;
constexpr std::uint32_t kPush = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr std::uint32_t kGroupBox = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;

// The dialog's controls in tab order, as its users and the help page know them.
const Expected kLayout[] = {
    {1000, u"Button", u"Enhanced Turbo Trigger", 17, 22, 93, 10, kAutoRadio | WS_GROUP},
    {1001, u"Button", u"Regular Turbo Trigger", 17, 39, 85, 10, kAutoRadio},
    {1002, u"Button", u"Rising Edge", 163, 22, 54, 10, kRadio | WS_GROUP},
    {1003, u"Button", u"Falling Edge", 163, 39, 55, 10, kRadio},
    {1004, u"ListBox", u"", 17, 86, 119, 133, kList},
    {1005, u"ListBox", u"", 163, 86, 119, 133, kList},
    {1006, u"Button", u"Don't Care", 149, 248, 49, 10, kAutoRadio | WS_GROUP},
    {1007, u"Button", u"Low", 202, 248, 29, 10, kAutoRadio},
    {1008, u"Button", u"High", 235, 248, 31, 10, kAutoRadio},
    {1, u"Button", u"OK", 126, 274, 50, 14, kPush},
    {2, u"Button", u"Cancel", 183, 274, 50, 14, kPush},
    {9, u"Button", u"Help", 240, 274, 50, 14, kPush},
    {-1, u"Button", u"Trigger Mode", 11, 7, 133, 53, kGroupBox},
    {-1, u"Button", u"Double Data Rate Labels", 11, 66, 133, 162, kGroupBox},
    {-1, u"Button", u"Single Data Rate Labels", 157, 66, 133, 162, kGroupBox},
    {-1, u"Button", u"Single Data Rate Clock Edge", 157, 7, 133, 53, kGroupBox},
    {-1, u"Button", u"Clock Good", 11, 232, 279, 37, kGroupBox},
    {1009, u"Static", u"Qualify with Clock:", 24, 248, 59, 8,
     WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT},
    {1010, u"ComboBox", u"", 86, 246, 48, 30,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT},
};

// Opens the dialog through the host's properties command and hands it to `use`.
int OpenDialog(IcvProbeAddIn* connection, LONG menu, const std::function<void(DialogUser&)>& use) {
    return WatchDialogs([&] { EXPECT_EQ(connection->OnMenuCommand(menu), S_OK); }, use);
}

TEST_F(TurboDialog, LayoutReadBackFromTheRunningDialog) {
    auto c = Connected();
    platform::DialogView view;
    const int opened =
        OpenDialog(c.get(), created->Settings().PreferencesMenuHandle, [&](DialogUser& user) {
            view = user.View();
            user.Click(IDCANCEL);
        });
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(view.title, u"Riradade Zerar Udodeza Duvo");
    EXPECT_TRUE(view.style & WS_CAPTION);
    EXPECT_TRUE(view.style & WS_POPUP);
    EXPECT_FALSE(view.style & WS_SYSMENU) << "no system menu, no close box";
    EXPECT_EQ(view.cx, 301);
    EXPECT_EQ(view.cy, 293);
    ASSERT_EQ(view.controls.size(), std::size(kLayout));
    for (std::size_t i = 0; i < view.controls.size(); ++i) {
        const platform::DialogControlView& actual = view.controls[i];
        const Expected& expected = kLayout[i];
        SCOPED_TRACE(platform::Utf16ToUtf8(expected.caption) + " #" + std::to_string(i));
        EXPECT_EQ(actual.id, expected.id);
        EXPECT_EQ(actual.className, expected.className);
        EXPECT_EQ(actual.caption, expected.caption);
        // Live controls change two of their template bits: a radio button keeps WS_TABSTOP only
        // while it is checked, a list box shows WS_VSCROLL only while its items overflow.
        const std::uint32_t live = actual.className == u"ListBox" ? ~std::uint32_t(WS_VSCROLL)
                                   : (actual.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON ||
                                           (actual.style & BS_TYPEMASK) == BS_RADIOBUTTON
                                       ? ~std::uint32_t(WS_TABSTOP)
                                       : ~std::uint32_t(0);
        EXPECT_EQ(actual.style & expected.style & live, expected.style & live);
        EXPECT_EQ(actual.style & WS_DISABLED, 0u);
        // The kind of button (a push button is not a default button), of combo box.
        if (expected.className == std::u16string(u"Button")) {
            EXPECT_EQ(actual.style & BS_TYPEMASK, expected.style & BS_TYPEMASK);
        }
        if (expected.className == std::u16string(u"ComboBox")) {
            EXPECT_EQ(actual.style & CBS_DROPDOWNLIST, static_cast<std::uint32_t>(CBS_DROPDOWN));
        }
        EXPECT_EQ(actual.x, expected.x);
        EXPECT_EQ(actual.y, expected.y);
        EXPECT_EQ(actual.cx, expected.cx);
        // A list box without LBS_NOINTEGRALHEIGHT is cut down to whole items.
        if (expected.className == std::u16string(u"ListBox")) {
            EXPECT_LE(actual.cy, expected.cy);
            EXPECT_GT(actual.cy, expected.cy - 16);
        } else {
            EXPECT_EQ(actual.cy, expected.cy);
        }
    }
    c->Disconnect();
}

TEST_F(TurboDialog, ADialogThatCannotBeCreatedTouchesNothing) {
    host.moduleLabels[7] = {{u"CLK", u"", {}, 0}};
    auto c = Connected();
    created->SetQualifierClock(3);
    host.ClearCalls();
    // The module's resources lack the template.
    const HINSTANCE resources = ThisModuleState().instance;
#ifdef _WIN32
    ThisModuleState().instance = GetModuleHandleW(L"kernel32.dll");
#else
    static const ui::ModuleResources none = {nullptr, 0};
    ThisModuleState().instance = const_cast<ui::ModuleResources*>(&none);
#endif
    const int opened = OpenDialog(c.get(), created->Settings().PreferencesMenuHandle,
                                  [](DialogUser& user) { user.Click(IDOK); });
    ThisModuleState().instance = resources;
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(host.Calls().empty()) << "nothing asked, nothing sent";
    EXPECT_EQ(created->Settings().Clock, 3);
    c->Disconnect();
}

TEST_F(TurboDialog, HostLettingGoWhileTheDialogRunsEndsItAsCancel) {
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "final release" : "disconnect");
        auto c = Connected();
        created->SetQualifierLevel(2);
        host.ClearCalls();
        HRESULT canUnload = S_OK;
        bool openAfterwards = true;
        IcvProbeAddIn* connection = c.get();
        const int opened = WatchDialogs(
            [&] {
                EXPECT_EQ(connection->OnMenuCommand(created->Settings().PreferencesMenuHandle),
                          S_OK);
            },
            [&](DialogUser& user) {
                user.RunOnHostThread([&] {
                    if (release)
                        c.reset();
                    else
                        c->Disconnect();
                    canUnload = canUnloadNow();
                });
                openAfterwards = user.Open();
                user.Click(IDOK);  // too late: the dialog has ended
            });
        EXPECT_EQ(opened, 1);
        EXPECT_FALSE(openAfterwards);
        EXPECT_EQ(canUnload, S_FALSE) << "the library's code is still running";
        // Only the reset, sent while the host let go; nothing from the dialog.
        ASSERT_EQ(host.CallsOf(Service::System, 34).size(), 2u);
        EXPECT_EQ(ModuleString(7, u"HiddenKClkQual"), u"0");
        if (c) c.reset();
    }
}

}  // namespace
