// The native stand-in for the desktop a user sits at. A headless dialog's modal run hands the
// dialog to the user the program installed (a test, or probe-host playing a script), who acts on
// it as a person would: clicks, check-box toggles, keys, combo picks. Without a user, a modal
// dialog ends as if Escape had been pressed.
//
// Process-wide, as the real desktop is: it lives in the shared COM stand-in library, so that a
// program and the add-in libraries it loads meet here.
#pragma once

#include <functional>

#include "platform/dialog_view.h"

namespace platform {

// A running headless dialog, as its user reaches it.
using HeadlessDialog = UserFacingDialog;

using DesktopUser = std::function<void(HeadlessDialog&)>;

// Installs the user (empty: none) and answers the one it replaces.
DesktopUser SetDesktopUser(DesktopUser user);
// Called by a headless modal run: hands `dialog` to the user; false when there is none.
bool HandDialogToUser(HeadlessDialog& dialog);

}  // namespace platform
