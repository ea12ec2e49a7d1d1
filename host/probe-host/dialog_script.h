// The dialog part of a session: `dialog ...` lines queue what a user does inside the next modal
// dialog the add-in opens (clicks, toggles, keys, checks of what the dialog shows, host calls that
// arrive while it is open); a host call that may open a dialog runs through Watch, which plays
// the queue in the dialog, natively in the headless one, on Windows in the real window.
#pragma once

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/dialog/dialog_user.h"
#include "host/probe-host/script.h"

namespace probehost {

class DialogScript {
public:
    // `runHostLine` runs one script line as the host (for `dialog host ...`); it answers false
    // and sets the error when the line could not be run.
    using HostLineRunner = std::function<bool(const ScriptLine& line, std::string& error)>;

    DialogScript(std::ostream& out, HostLineRunner runHostLine);

    // Checks and queues a `dialog ...` line; false with `error` set when it is malformed.
    bool Queue(const ScriptLine& line, std::string& error);
    // Runs `call`; every dialog it opens takes the queued actions in order, until it closes or
    // they are used up. Actions left when a dialog closes wait for the next one.
    void Watch(const std::function<void()>& call);

    int Opened() const { return opened_; }
    // True when no check or action failed, no dialog was left open or opened unexpectedly, and
    // (after the session) no queued action was left unused.
    bool Held() const { return held_; }
    // The end of the session: queued actions that no dialog took are a failure.
    void Finish();

    // The text `dialog show` writes.
    static std::string Describe(const platform::DialogView& view);

private:
    void Drive(DialogUser& user);
    void Play(DialogUser& user, const ScriptLine& action);
    void Check(bool held, const std::string& what, const std::string& actual);
    void Fail(const std::string& message);

    std::ostream& out_;
    HostLineRunner runHostLine_;
    std::deque<ScriptLine> queue_;
    int opened_ = 0;
    bool held_ = true;
};

}  // namespace probehost
