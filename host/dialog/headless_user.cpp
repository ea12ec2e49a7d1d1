// Natively a dialog is the headless backend's: the desktop stand-in hands it over on this thread.
#include <utility>

#include "host/dialog/dialog_user.h"
#include "platform/native/desktop.h"

namespace probehost {

namespace {

class HeadlessUser final : public DialogUser {
public:
    explicit HeadlessUser(platform::HeadlessDialog& dialog) : dialog_(dialog) {}

    platform::DialogView View() const override { return dialog_.View(); }
    bool Open() const override { return dialog_.Open(); }
    bool Click(int id) override { return dialog_.Click(id); }
    bool ToggleItem(int id, int index) override { return dialog_.ToggleItem(id, index); }
    bool KeyToggleItem(int id, int index) override { return dialog_.KeyToggleItem(id, index); }
    bool SelectEntry(int id, int index) override { return dialog_.SelectEntry(id, index); }
    bool TypeText(int id, std::u16string_view text) override { return dialog_.TypeText(id, text); }
    void PressEscape() override { dialog_.PressEscape(); }
    // The dialog's loop runs on the host's thread: the host's work runs right here, re-entering
    // the add-in as a timer would.
    void RunOnHostThread(const std::function<void()>& work) override { work(); }

private:
    platform::HeadlessDialog& dialog_;
};

// Restores the previous user on every way out.
class UserScope {
public:
    explicit UserScope(platform::DesktopUser user)
        : previous_(platform::SetDesktopUser(std::move(user))) {}
    ~UserScope() { platform::SetDesktopUser(std::move(previous_)); }
    UserScope(const UserScope&) = delete;
    UserScope& operator=(const UserScope&) = delete;

private:
    platform::DesktopUser previous_;
};

}  // namespace

int WatchDialogs(const std::function<void()>& call,
                 const std::function<void(DialogUser&)>& onDialog) {
    int opened = 0;
    UserScope scope([&](platform::HeadlessDialog& dialog) {
        ++opened;
        HeadlessUser user(dialog);
        onDialog(user);
        if (user.Open()) user.PressEscape();
    });
    call();
    return opened;
}

}  // namespace probehost
