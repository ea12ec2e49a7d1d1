// probe-host: a simulated analyzer host that loads a probe add-in library and runs a session.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "host/probe-host/default_session.h"
#include "host/probe-host/session.h"
#include "platform/registry.h"

namespace {

// The text for --help, which also serves as the reference for the script language. Nothing
// generates it from the parsers, so a new script word shows up in --help only if it is added here.
constexpr char kUsage[] = R"(usage: probe-host [options] [SCRIPT]

Loads a probe add-in library, plays the analyzer host's part and runs a session script (SCRIPT,
or "-" for standard input). Without a script it runs the built-in default session: the
turbo-trigger add-in's whole life. The transcript shows every call into the add-in and every host
service the add-in calls, one line each.

options:
  --library PATH  the add-in library (default: the vantrel library beside probe-host)
  --class GUID    the class to create, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
                  (default: {C23D3FD0-584D-405D-A97E-DB578A437C53})
  --com           create objects with CoCreateInstance from the class's registration, as a host
                  does (Windows build only); probe-host writes no key
  --register      with --com: register the library (--library) for the class for this session
                  only, and remove the registration when it ends
  --show-default  print the default session script and exit
  --help          print this help and exit

exit status: 0 when the session ran and every check held, 1 when a check failed, 2 for usage,
load or script errors.

script lines (words separated by blanks, "quoted text" with \" \\ \n \r \t \u{hex}, # comments;
${TEMP} in a word is a temporary folder of the session's own; registry lines write
HKEY_CLASSES_ROOT and are undone when the session ends):
  host:    instrument TYPE | system-string NAME VALUE | labels MODULE NAME... |
           offer System|System2 on|off | behaviour SERVICE|all accept|refuse|flag-1|fail|no-out-text |
           behaviour reset | saved-string KEY TEXT | saved-long KEY N | forget-saved |
           instance-name NAME | next-menu-handle N | registry SUBKEY TEXT | registry-delete SUBKEY |
           clear-calls | create-file PATH [TEXT] | delete-file PATH
           (SERVICE: GetInstanceName, AddMenuItem, ReportMessage, StoreString, StoreLong,
           LoadString, LoadLong, ExecuteCommand, GetSystemString, SetModuleString,
           GetModuleLabels, System.OpN, System2.OpN)
  add-in:  connect [MODULE] | connect-restore | disconnect | release | activate N | menu N |
           set-instance-name TEXT | query-option N | query-option2 N | attach N | detach N |
           notify N | set-setup TEXT | set-property NAME VALUE | get-property NAME | save-state |
           notify2 N | notify-event
  dialog:  lines queue what the user does inside the next dialog that menu or activate opens:
           dialog click ID | dialog toggle LIST INDEX (its check box) |
           dialog key-toggle LIST INDEX (select, press Space) | dialog select COMBO INDEX |
           dialog type COMBO TEXT | dialog escape | dialog show | dialog pause MS |
           dialog host LINE... (a host line run while the dialog is open) |
           dialog expect-checked ID 0|1|2 | dialog expect-count ID N |
           dialog expect-item LIST INDEX TEXT CHECK ENABLED | dialog expect-selection ID INDEX |
           dialog expect-text COMBO TEXT | dialog expect-open 0|1
           A dialog that opens with no actions queued, or is still open when they are used up, is
           closed with Escape and the session fails; actions no dialog took fail it too.
  checks:  expect hr HRESULT | expect flag N | expect value TEXT |
           expect module-string MODULE NAME TEXT | expect message TEXT | expect messages N |
           expect saved-string KEY TEXT | expect saved-long KEY N | expect menu-items N |
           expect host-calls SERVICE N | expect host-references N | expect dialogs N |
           expect command NAME ARGUMENT | expect commands N
)";

#ifdef _WIN32
// The default library's name, which main joins directly to ExecutableDirectory() with no separator
// added.
constexpr char kLibraryName[] = "vantrel.dll";
#else
constexpr char kLibraryName[] = "vantrel.so";
#endif

// Reports a bad command line, a failed load or an unparsable script on standard error; exit status
// 2 matches the usage text.
int Usage(const std::string& message) {
    std::cerr << "probe-host: " << message << "\n(see probe-host --help)\n";
    return 2;
}

// A script that cannot be read, or is not UTF-8 text, stops the session before anything is loaded.
int ScriptError(const std::string& path, const std::string& cause) {
    std::cerr << "probe-host: " << path << ": " << cause << "\n";
    return 2;
}

// Empty when `text` is UTF-8 text; otherwise what it is instead. A UTF-8 byte-order mark is
// dropped.
std::string CheckText(std::string& text) {
    // The UTF-8 mark is removed before any check, so a script saved with it parses from its first
    // word.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // A UTF-16 byte-order mark, in either byte order, is named as such instead of being reported
    // as invalid UTF-8 at offset 0.
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)
        return "UTF-16 text, but scripts are UTF-8";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Finds the sequence length from the lead byte: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3,
        // 11110xxx 4. A stray continuation byte (10xxxxxx), or 0xF8 and above, gets 0.
        std::size_t length = c < 0x80             ? 1
                             : (c & 0xE0) == 0xC0 ? 2
                             : (c & 0xF0) == 0xE0 ? 3
                             : (c & 0xF8) == 0xF0 ? 4
                                                  : 0;
        // NUL, the lead bytes 0xC0 and 0xC1 (which can only start overlong two-byte forms) and
        // leads above 0xF4 (beyond U+10FFFF) are refused outright.
        if (c == 0 || c == 0xC0 || c == 0xC1 || c > 0xF4) length = 0;
        // Each following byte must exist and have the form 10xxxxxx. C3 A9 passes, while C3 41, or
        // a C3 at the end of the text, fails at the C3's offset.
        for (std::size_t k = 1; length && k < length; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                length = 0;
        }
        if (!length) {
            char where[64];
            // The offset is that of the lead byte, counted after any dropped byte-order mark.
            std::snprintf(where, sizeof where, "byte 0x%02X at offset %zu", c, i);
            // A NUL byte points to a binary file given instead of a script.
            return std::string(c == 0 ? "binary data, not a script" : "not UTF-8 text") + " (" +
                   where + ")";
        }
        i += length;
    }
    return {};
}

// Reads the whole script; false with the cause in `error`. The stream's read errors (a directory
// opens, but cannot be read) arrive as exceptions from the buffer, not as a failed stream.
bool ReadScript(const std::string& path, std::string& text, std::string& error) {
    try {
        if (path == "-") {
            // errno is cleared first, so a cause printed afterwards comes from this read and not
            // from an earlier call.
            errno = 0;
            text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
            // Standard input ends at a read error as at its end; only the C stream tells apart.
            if (std::ferror(stdin)) {
                error = errno ? std::strerror(errno) : "read error";
                return false;
            }
            return true;
        }
        std::error_code ec;
        // This is checked before opening because a directory can be opened as a stream. The error
        // code keeps a failed check from throwing, and in that case the open below reports the
        // cause.
        if (std::filesystem::is_directory(path, ec)) {
            error = "is a directory";
            return false;
        }
        errno = 0;
        // Binary mode keeps the bytes as they are, so CheckText sees any byte-order mark; CR bytes
        // survive and SplitLine treats them as blanks.
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            error = errno ? std::strerror(errno) : "cannot open";
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return true;
    } catch (const std::exception&) {
        error = errno ? std::strerror(errno) : "read error";
        return false;
    }
}

// A path as the transcript shows it: relative to the current folder when it lies inside it, so that
// a transcript reads the same on every machine.
std::string Shown(const std::string& path) {
    std::error_code ec;
    // If the current folder cannot be read, the path is shown as given.
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) return path;
    const std::filesystem::path relative = std::filesystem::path(path).lexically_relative(here);
    // An empty result (no relative path exists, as with another root) or one starting with `..`
    // lies outside the current folder. With /work current, /work/build/vantrel.so shows as
    // build/vantrel.so, while /opt/vantrel.so stays as given.
    if (relative.empty() || *relative.begin() == "..") return path;
    return relative.string();
}

}  // namespace

int main(int argc, char** argv) {
    // Each default is replaced by the matching option. The class identifier is parsed only after
    // all the arguments are read.
    std::string library = platform::ExecutableDirectory() + kLibraryName;
    std::string classText = "{C23D3FD0-584D-405D-A97E-DB578A437C53}";
    std::string scriptPath;
    bool com = false;
    bool registerLibrary = false;
    // Options and the script path may come in any order. --help and --show-default exit at once,
    // before any later arguments are looked at.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--show-default") {
            std::cout << probehost::kDefaultSession;
            return 0;
        } else if (arg == "--library" && i + 1 < argc) {
            library = argv[++i];
        } else if (arg == "--class" && i + 1 < argc) {
            classText = argv[++i];
        } else if (arg == "--com") {
            com = true;
        } else if (arg == "--register") {
            registerLibrary = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return Usage("unknown option " + arg);
        } else if (scriptPath.empty()) {
            scriptPath = arg;
        } else {
            return Usage("more than one script");
        }
    }

    // This is checked after parsing, so `--register --com` and `--com --register` both work.
    if (registerLibrary && !com) return Usage("--register needs --com");
    GUID classId;
    if (!probehost::ParseGuid(classText, classId))
        return Usage("not a class identifier: " + classText);

    // The built-in session is used unless a path was given, and it skips the read and the UTF-8
    // check. Every script then goes through the same parser.
    std::string text = probehost::kDefaultSession;
    if (!scriptPath.empty()) {
        std::string error;
        if (!ReadScript(scriptPath, text, error)) return ScriptError(scriptPath, error);
        // This runs only after a successful read, and the same `error` string carries the
        // CheckText answer.
        if (error = CheckText(text); !error.empty()) return ScriptError(scriptPath, error);
    }
    std::vector<probehost::ScriptLine> lines;
    std::string error;
    // A parse error names the script path, or `default session` for the built-in script, followed
    // by the line number from ParseScript.
    if (!probehost::ParseScript(text, lines, error))
        return Usage((scriptPath.empty() ? std::string("default session") : scriptPath) + ": " +
                     error);

    int status;
    {
        probehost::Session session(std::cout);
        const bool loaded =
            com ? session.UseComActivation(classId, registerLibrary ? &library : nullptr, error)
                : session.LoadLibrary(library, classId, error);
        if (!loaded) return Usage(error);
        // The header line names what was loaded: the registered server under COM activation,
        // otherwise the library path in its Shown form.
        if (com) {
            std::cout << "probe-host: " << session.RegisteredServer() << " (COM activation"
                      << (registerLibrary ? ", registered for this session" : "") << ")\n";
        } else {
            std::cout << "probe-host: " << Shown(library) << "\n";
        }
        status = session.Run(lines);
    }
    // Status 0 and 1 get their own wording, and any other value from Run is reported as a stopped
    // session; the value itself becomes the exit status.
    std::cout << (status == 0   ? "session ok"
                  : status == 1 ? "session ran; checks FAILED"
                                : "session stopped")
              << "\n";
    return status;
}
