// The host's stand-in for a person at the add-in's modal dialogs. A host call that may open a
// dialog runs inside WatchDialogs; every dialog it opens is handed to the caller as a DialogUser,
// who clicks, toggles, types and reads it back as a user would:
//   - natively, through the desktop stand-in (platform/native/desktop.h) on the calling thread;
//   - on Windows, from a driver thread that finds the real dialog window of the calling thread and
//     acts only through the messages a user's input produces, never by calling the dialog's code.
#pragma once

#include <functional>

#include "platform/dialog_view.h"

namespace probehost {

// The dialog, its state and inputs (platform::UserFacingDialog), and the host's thread.
class DialogUser : public platform::UserFacingDialog {
public:
    virtual ~DialogUser() = default;

    // Runs `work` on the host's own thread as the host's message loop would while the dialog is
    // open (a timer, a posted message), and waits for it to finish.
    virtual void RunOnHostThread(const std::function<void()>& work) = 0;
};

// Runs `call` on this thread. Each modal dialog it opens is given to `onDialog`; when `onDialog`
// returns with the dialog still open, the dialog is closed with Escape. Answers how many dialogs
// were opened.
int WatchDialogs(const std::function<void()>& call,
                 const std::function<void(DialogUser&)>& onDialog);

}  // namespace probehost
