#include "platform/native/desktop.h"

#include <utility>

namespace platform {

namespace {
DesktopUser& TheUser() {
    static DesktopUser* user = new DesktopUser;
    return *user;
}
}  // namespace

DesktopUser SetDesktopUser(DesktopUser user) {
    return std::exchange(TheUser(), std::move(user));
}

bool HandDialogToUser(HeadlessDialog& dialog) {
    // A copy: the user may install another one while it works (a nested session).
    const DesktopUser user = TheUser();
    if (!user) return false;
    user(dialog);
    return true;
}

}  // namespace platform
