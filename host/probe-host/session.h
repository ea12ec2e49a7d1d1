// A scripted session of the simulated host: it loads an add-in library, plays the host's part with
// a recording host, calls the add-in as a script says, and writes a transcript with one line per
// event. Scripts check results with `expect` lines.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/probe-host/dialog_script.h"
#include "host/probe-host/script.h"
#include "host/recording_host.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/unique.h"

namespace probehost {

class Session {
public:
    explicit Session(std::ostream& out);
    ~Session();

    // Loads the library at `path` and creates objects of `classId` through its DllGetClassObject.
    bool LoadLibrary(const std::string& path, const CLSID& classId, std::string& error);
    // Creates objects of `classId` with CoCreateInstance (Windows only), from the class's
    // registration as found; with `registerPath`, registers that library for the session first and
    // removes the class key again at the end. False when the class has no in-process server.
    bool UseComActivation(const CLSID& classId, const std::string* registerPath,
                          std::string& error);
    // The registered in-process server of the class (after UseComActivation).
    std::string RegisteredServer() const;

    // Runs the script: 0 when every line ran and every check held, 1 when a check failed, 2 when a
    // line could not be run (the session stops there).
    int Run(const std::vector<ScriptLine>& lines);

private:
    using Words = std::vector<std::u16string>;
    struct Command {
        int minArgs;
        int maxArgs;
        std::function<bool(const Words&)> run;  // false: the line could not be run
    };

    void DefineCommands();
    // Runs one line; false (with error_ set) when it could not be run.
    bool Execute(const ScriptLine& line);
    // ${TEMP} in a word becomes the session's own temporary folder, made on first use.
    std::u16string Expand(const std::u16string& word);
    bool CreateConnection(IUnknown** connection);
    bool RequireConnection();
    void ShowResult(HRESULT hr, const std::string& extra = {});
    // Notes why the line could not be run; always false.
    bool Fail(std::string message) {
        error_ = std::move(message);
        return false;
    }
    bool Check(bool held, const std::string& what, const std::string& actual);
    void ReleaseConnection();

    std::ostream& out_;
    RecordingHost host_;
    platform::Library library_;
    CLSID classId_{};
    // Puts back, at the end of the session, what a change of `subkey` is about to replace: the
    // highest key of its path that does not exist yet, or else the key itself.
    void KeepRegistry(std::u16string_view subkey);
    static bool NamesKey(std::u16string_view subkey);

    bool com_ = false;
    std::u16string comKey_;
    std::vector<std::pair<std::u16string, platform::RegistryTree>> registryKept_;
    platform::com_ptr<IcvProbeAddIn> connection_;
    std::map<std::string, Command> commands_;
    std::string error_;
    bool checksFailed_ = false;
    DialogScript dialogs_;
    int currentLine_ = 0;
    std::u16string tempFolder_;

    HRESULT lastResult_ = S_OK;
    LONG lastFlag_ = 0;
    std::u16string lastValue_;
};

// The identifier in registry form, or nothing when `text` is not one.
bool ParseGuid(const std::string& text, GUID& guid);

}  // namespace probehost
