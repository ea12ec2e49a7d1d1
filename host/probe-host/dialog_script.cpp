/*
 * Checks `dialog ...` script lines as they arrive, queues them, and plays them later inside
 * whichever modal dialogs a watched host call opens. Queue validates each line against the action
 * table and keeps it. Watch hands Drive to WatchDialogs, and Drive pops queued lines one by one
 * into Play until the queue runs dry or the dialog closes, so leftover lines wait for the next
 * dialog. Play turns each line into a DialogUser call or a check on the dialog's current view.
 * Every failure, from Check, Fail or Finish, writes a CHECK FAILED line and clears held_, which
 * nothing here sets back to true.
 */
#include "host/probe-host/dialog_script.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "platform/text.h"
#include "ui/styles.h"

namespace probehost {

namespace {

using Words = std::vector<std::u16string>;

// The argument shape of one action, counted after the two words `dialog NAME`: `dialog type 4 "x"`
// is {1, 1}, so it needs exactly two arguments, the first a number.
struct ActionShape {
    int numbers;  // leading numeric arguments
    int texts;    // then text arguments; -1: any number of words (host)
};

// Every action with its arguments: numbers first, then texts.
const std::map<std::string, ActionShape>& Actions() {
    // Built on the first call and kept for the program's life, so each Queue looks names up in the
    // same table.
    static const std::map<std::string, ActionShape> actions = {
        {"click", {1, 0}},        {"toggle", {2, 0}},      {"key-toggle", {2, 0}},
        {"select", {2, 0}},       {"type", {1, 1}},        {"escape", {0, 0}},
        {"show", {0, 0}},         {"pause", {1, 0}},       {"expect-checked", {2, 0}},
        {"expect-count", {2, 0}}, {"expect-item", {2, 3}}, {"expect-selection", {2, 0}},
        {"expect-text", {1, 1}},  {"expect-open", {1, 0}}, {"host", {0, -1}},
    };
    return actions;
}

// Parses a whole word as a decimal int. An empty word, trailing non-digits such as `12a`, or a
// value outside the 32-bit int range answers false and leaves `value` untouched, so callers that
// ignore the result keep their default.
bool ToInt(const std::u16string& word, int& value) {
    const std::string text = platform::Utf16ToUtf8(word);
    if (text.empty()) return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || parsed < -2147483647L - 1 || parsed > 2147483647L) return false;
    value = static_cast<int>(parsed);
    return true;
}

// Joins the words from index `from` on with single blanks, each in its ShowWord form, so quoted
// text shows with the same escapes a script uses; Words8(w, 1) drops only the first word.
std::string Words8(const Words& words, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i)
        text += (i > from ? " " : "") + ShowWord(words[i]);
    return text;
}

// Answers the first control with this id; the id -1 never matches, even when a control carries it.
const platform::DialogControlView* FindControl(const platform::DialogView& view, int id) {
    for (const platform::DialogControlView& control : view.controls)
        if (control.id == id && id != -1) return &control;
    return nullptr;
}

// Gives the word Describe shows for a control, judged from its class name and, for buttons, the
// BS_TYPEMASK part of its style. An empty answer (a group box, or any other class) hides the
// control from `dialog show`.
std::string Kind(const platform::DialogControlView& control) {
    if (control.className == u"ListBox") return "list";
    if (control.className == u"ComboBox") return "combo";
    if (control.className != u"Button") return "";
    switch (control.style & BS_TYPEMASK) {
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return "radio";
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return "check";
        case BS_GROUPBOX:
            return "";
        default:
            return "button";
    }
}

// Maps check state 1 to [x], 2 to [-], and any other value to [ ].
const char* Mark(int check) {
    return check == 1 ? "[x]" : check == 2 ? "[-]" : "[ ]";
}

}  // namespace

DialogScript::DialogScript(std::ostream& out, HostLineRunner runHostLine)
    : out_(out), runHostLine_(std::move(runHostLine)) {}

// The line's second word names the action. The argument count is checked first and then each
// leading number, so by the time Play reads the numeric positions they are known to parse.
bool DialogScript::Queue(const ScriptLine& line, std::string& error) {
    const Words& w = line.words;
    const std::string name = w.size() > 1 ? platform::Utf16ToUtf8(w[1]) : "";
    const auto found = Actions().find(name);
    if (found == Actions().end()) {
        error = "unknown dialog action " + (name.empty() ? std::string("(none)") : name) +
                " (see probe-host --help)";
        return false;
    }
    const ActionShape shape = found->second;
    // Counts the arguments after `dialog NAME`. For host (texts -1) one or more is enough: `dialog
    // host expect flag 1` has 3.
    const int args = static_cast<int>(w.size()) - 2;
    if (shape.texts >= 0 ? args != shape.numbers + shape.texts : args < 1) {
        error = "wrong number of arguments for dialog " + name;
        return false;
    }
    for (int i = 0; i < shape.numbers; ++i) {
        int value;
        if (!ToInt(w[static_cast<std::size_t>(i) + 2], value)) {
            error = "not a number: " + platform::Utf16ToUtf8(w[static_cast<std::size_t>(i) + 2]);
            return false;
        }
    }
    // A `dialog host dialog ...` line is refused here, so the host runner is never handed another
    // dialog line while a dialog is open.
    if (name == "host" && w[2] == u"dialog") {
        error = "dialog host runs host commands, not dialog actions";
        return false;
    }
    // The whole line is kept with its script line number, which failure messages quote later.
    queue_.push_back(line);
    return true;
}

void DialogScript::Watch(const std::function<void()>& call) {
    WatchDialogs(call, [this](DialogUser& user) { Drive(user); });
}

void DialogScript::Drive(DialogUser& user) {
    // Counted for every dialog reported, whether or not any action plays in it.
    ++opened_;
    out_ << "  dialog opened: " << ShowWord(user.View().title) << "\n";
    if (queue_.empty()) {
        Fail("a dialog opened but no dialog actions were queued; closing it with Escape");
    } else {
        // An action may close the dialog (escape, or a click on a button that closes it), which
        // stops the loop and leaves the remaining actions queued for the next dialog.
        while (!queue_.empty() && user.Open()) {
            const ScriptLine action = queue_.front();
            queue_.pop_front();
            Play(user, action);
        }
        if (user.Open())
            Fail("the dialog was still open when its actions were used up; closing it with Escape");
    }
    // Drive never returns with the dialog still open, whether it opened with nothing queued or
    // outlived its actions.
    if (user.Open()) user.PressEscape();
    out_ << "  dialog closed\n";
}

void DialogScript::Play(DialogUser& user, const ScriptLine& action) {
    const Words& w = action.words;
    const std::string name = platform::Utf16ToUtf8(w[1]);
    out_ << "  dialog> " << Words8(w, 1) << "\n";
    // Both arguments are parsed for every action. Text positions, such as the TEXT of `type`, fail
    // ToInt and leave 0, which the text actions never read.
    int a = 0, b = 0;
    if (w.size() > 2) ToInt(w[2], a);
    if (w.size() > 3) ToInt(w[3], b);
    // Reports a DialogUser input that answered false as a failure naming the script line; playing
    // goes on with the next action.
    auto input = [&](bool done) {
        if (!done)
            Fail("dialog " + Words8(w, 1) + " could not be done (line " +
                 std::to_string(action.number) + ")");
    };

    if (name == "click") return input(user.Click(a));
    if (name == "toggle") return input(user.ToggleItem(a, b));
    if (name == "key-toggle") return input(user.KeyToggleItem(a, b));
    if (name == "select") return input(user.SelectEntry(a, b));
    if (name == "type") return input(user.TypeText(a, w[3]));
    if (name == "escape") return user.PressEscape();
    if (name == "pause") return std::this_thread::sleep_for(std::chrono::milliseconds(a));
    if (name == "host") {
        // Drops `dialog host` but keeps the line number, so `dialog host expect flag 1` runs as
        // `expect flag 1` from the same script line.
        const ScriptLine hostLine{action.number, Words(w.begin() + 2, w.end())};
        std::string error;
        bool ran = false;
        // The host line goes through RunOnHostThread rather than running on this thread, and its
        // answer and error come back through the captured `ran` and `error`.
        user.RunOnHostThread([&] { ran = runHostLine_(hostLine, error); });
        if (!ran) Fail("dialog host line " + std::to_string(action.number) + ": " + error);
        return;
    }

    // The actions from here on only read the dialog. The view is taken once, after any input
    // above, and every check below reads this snapshot.
    const platform::DialogView view = user.View();
    if (name == "show") {
        out_ << Describe(view);
        return;
    }
    // expect-open needs no control, and any nonzero argument means open.
    if (name == "expect-open")
        return Check((a != 0) == user.Open(), std::to_string(a), "the other");
    // Every remaining check names a control by the id in its first argument.
    const platform::DialogControlView* control = FindControl(view, a);
    if (!control) return Fail("dialog " + Words8(w, 1) + ": no control " + std::to_string(a));
    const auto& items = control->items;
    if (name == "expect-checked")
        return Check(control->check == b, std::to_string(b), std::to_string(control->check));
    if (name == "expect-count")
        return Check(static_cast<int>(items.size()) == b, std::to_string(b),
                     std::to_string(items.size()));
    if (name == "expect-selection")
        return Check(control->selection == b, std::to_string(b),
                     std::to_string(control->selection));
    if (name == "expect-text")
        return Check(control->editText == w[3], ShowWord(w[3]), ShowWord(control->editText));
    if (name == "expect-item") {
        int check = 0, enabled = 0;
        if (!ToInt(w[5], check) || !ToInt(w[6], enabled))
            return Fail(
                "dialog expect-item ID INDEX TEXT CHECK ENABLED: CHECK and ENABLED are "
                "numbers");
        auto shown = [](const std::u16string& text, int c, bool e) {
            return ShowWord(text) + " " + std::to_string(c) + " " + (e ? "1" : "0");
        };
        const std::string expected = shown(w[4], check, enabled != 0);
        // The index is checked against the item count before indexing, so `expect-item 5 9 ...` on
        // a three-item list fails as `no item 9` instead of reading past the end.
        if (b < 0 || b >= static_cast<int>(items.size()))
            return Check(false, expected, "no item " + std::to_string(b));
        const platform::DialogItemView& item = items[static_cast<std::size_t>(b)];
        // Text, check state and enabled state must all match, and the failure line shows both
        // sides in the script's TEXT CHECK ENABLED form.
        return Check(item.text == w[4] && item.check == check && item.enabled == (enabled != 0),
                     expected, shown(item.text, item.check, item.enabled));
    }
}

// Writes one line per shown control, `kind id` followed by its state, then one indented line per
// item with its index. List items carry a check mark, combo items do not, and disabled items end
// in `greyed`.
std::string DialogScript::Describe(const platform::DialogView& view) {
    std::string text = "  dialog " + ShowWord(view.title) + "\n";
    for (const platform::DialogControlView& control : view.controls) {
        const std::string kind = Kind(control);
        if (kind.empty()) continue;
        text += "    " + kind + " " + std::to_string(control.id);
        if (kind == "radio" || kind == "check")
            text += " " + std::string(control.check ? "(x) " : "( ) ") + ShowWord(control.caption);
        else if (kind == "button")
            text += " " + ShowWord(control.caption);
        else
            text += " selection " + std::to_string(control.selection);
        if (kind == "combo") text += " text " + ShowWord(control.editText);
        if (!control.enabled) text += " disabled";
        text += "\n";
        for (std::size_t i = 0; i < control.items.size(); ++i) {
            const platform::DialogItemView& item = control.items[i];
            text += "      " + std::to_string(i) + " ";
            if (kind == "list") text += std::string(Mark(item.check)) + " ";
            text += ShowWord(item.text) + (item.enabled ? "" : " greyed") + "\n";
        }
    }
    return text;
}

// Records one check's outcome. On failure `what` and `actual` are written as given, so callers
// pass them already formatted.
void DialogScript::Check(bool held, const std::string& what, const std::string& actual) {
    if (held) {
        out_ << "  ok\n";
        return;
    }
    out_ << "  CHECK FAILED: expected " << what << ", got " << actual << "\n";
    held_ = false;
}

void DialogScript::Fail(const std::string& message) {
    out_ << "  CHECK FAILED: " << message << "\n";
    held_ = false;
}

// Leftover actions fail the session once and are then cleared, so a second Finish writes nothing.
void DialogScript::Finish() {
    if (queue_.empty()) return;
    Fail(std::to_string(queue_.size()) + " queued dialog action(s) never ran: no dialog took " +
         "them (first: line " + std::to_string(queue_.front().number) + ")");
    queue_.clear();
}

}  // namespace probehost
