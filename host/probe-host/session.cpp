/*
 * Drives an add-in through a script. Each ScriptLine is echoed, its words have ${TEMP} expanded,
 * and Execute hands it to a Command in commands_. DefineCommands fills commands_ with host-side
 * setup, calls into the add-in connection and expect checks. The add-in is reached either through
 * a library's DllGetClassObject (LoadLibrary) or through COM activation (UseComActivation), and
 * one of them must succeed before connect. host_ is the host side the add-in calls back through
 * host_.Object(), and dialogs_ runs dialog lines through Execute during a watched call. Registry
 * keys the session touches are saved by KeepRegistry and restored by the destructor. Run returns 0
 * on success, 1 for failed checks or dialogs_ not Held, and 2 on the first script error.
 */
#include "host/probe-host/session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/registry.h"
#include "platform/text.h"

namespace probehost {

namespace {

using platform::Utf16ToUtf8;

std::string Utf8(const std::u16string& text) {
    return Utf16ToUtf8(text);
}

// strtoll with base 0 accepts decimal, 0x-prefixed hex or 0-prefixed octal, across
// INT32_MIN..UINT32_MAX, so HRESULTs can be written as unsigned hex. Values above INT32_MAX wrap
// on the cast: with a 32-bit LONG, 0xFFFFFFFF becomes -1 and "010" reads as 8. Empty text or any
// trailing character fails.
bool ToLong(const std::u16string& word, LONG& value) {
    const std::string text = Utf8(word);
    if (text.empty()) return false;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 0);
    // strtoll saturates on overflow, so a huge number lands outside the range and is refused
    // rather than truncated.
    if (*end != '\0' || parsed < INT32_MIN || parsed > UINT32_MAX) return false;
    value = static_cast<LONG>(static_cast<std::int64_t>(parsed));
    return true;
}

// The seven codes the scripts use print by name; any other code prints as eight upper-case hex
// digits, e.g. -1 as 0xFFFFFFFF.
std::string HResultText(HRESULT hr) {
    switch (hr) {
        case S_OK:
            return "S_OK";
        case S_FALSE:
            return "S_FALSE";
        case E_FAIL:
            return "E_FAIL";
        case E_POINTER:
            return "E_POINTER";
        case E_UNEXPECTED:
            return "E_UNEXPECTED";
        case E_NOINTERFACE:
            return "E_NOINTERFACE";
        case E_OUTOFMEMORY:
            return "E_OUTOFMEMORY";
        default: {
            char text[16];
            std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
            return text;
        }
    }
}

// Names are tried before numbers, so the seven spellings HResultText prints read back to their
// codes; anything else goes through ToLong.
bool ParseHResult(const std::u16string& word, HRESULT& hr) {
    for (HRESULT known :
         {S_OK, S_FALSE, E_FAIL, E_POINTER, E_UNEXPECTED, E_NOINTERFACE, E_OUTOFMEMORY})
        if (Utf8(word) == HResultText(known)) {
            hr = known;
            return true;
        }
    LONG value;
    if (!ToLong(word, value)) return false;
    hr = static_cast<HRESULT>(value);
    return true;
}

// An unknown word returns false and leaves behaviour untouched.
bool ParseBehaviour(const std::u16string& word, Behaviour& behaviour) {
    const std::string text = Utf8(word);
    if (text == "accept")
        behaviour = Behaviour::Accept;
    else if (text == "refuse")
        behaviour = Behaviour::Refuse;
    else if (text == "flag-1")
        behaviour = Behaviour::FlagMinusOne;
    else if (text == "fail")
        behaviour = Behaviour::Fail;
    else if (text == "no-out-text")
        behaviour = Behaviour::NoOutText;
    else
        return false;
    return true;
}

// A service by its add-in name (StoreString) or its slot (System.Op5, System2.Op3).
bool ParseService(const std::u16string& word, Service& service, int& slot) {
    // Add-in service names map to fixed slots of the System service only; System2 slots can be
    // named only in the Op form.
    static const std::map<std::string, int> named = {
        {"GetInstanceName", 2},  {"AddMenuItem", 3},     {"ReportMessage", 4},
        {"StoreString", 11},     {"StoreLong", 13},      {"LoadString", 17},
        {"LoadLong", 19},        {"ExecuteCommand", 24}, {"GetSystemString", 25},
        {"SetModuleString", 34}, {"GetModuleLabels", 54}};
    const std::string text = Utf8(word);
    if (auto it = named.find(text); it != named.end()) {
        service = Service::System;
        slot = it->second;
        return true;
    }
    // The prefix lengths 9 and 10 are those of "System.Op" and "System2.Op". "System2.Op3" does
    // not match the first prefix because its seventh character differs.
    int max = 0;
    std::string number;
    if (text.rfind("System.Op", 0) == 0) {
        service = Service::System;
        number = text.substr(9);
        max = 61;
    } else if (text.rfind("System2.Op", 0) == 0) {
        service = Service::System2;
        number = text.substr(10);
        max = 12;
    } else {
        return false;
    }
    // atoi stops at the first non-digit, so the round trip through to_string refuses leading
    // zeros, signs, spaces and trailing text. System.Op05 gives 5, but "5" differs from "05"; an
    // empty number gives 0 and fails the range.
    slot = std::atoi(number.c_str());
    return slot >= 1 && slot <= max && std::to_string(slot) == number;
}

std::string Quoted(const std::u16string& text) {
    return ShowWord(text.empty() ? u"" : text);
}

}  // namespace

// Reads the braced form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, 38 characters, into the GUID. The
// last eight bytes are read as separate pairs so that Data4 fills in order.
bool ParseGuid(const std::string& text, GUID& guid) {
    unsigned d1, d2, d3, b[8];
    char tail;
    // sscanf must convert exactly the eleven hex fields; the trailing %c would raise the count to
    // twelve if anything followed the closing brace.
    if (text.size() != 38 ||
        std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%c", &d1, &d2, &d3, &b[0],
                    &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &tail) != 11)
        return false;
    guid.Data1 = d1;
    guid.Data2 = static_cast<std::uint16_t>(d2);
    guid.Data3 = static_cast<std::uint16_t>(d3);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<std::uint8_t>(b[i]);
    return true;
}

// The dialogs_ callback runs each dialog line like a script line, echoed with host> in the
// transcript. It copies error_ out so the dialog runner can report why the line failed.
Session::Session(std::ostream& out)
    : out_(out), dialogs_(out, [this](const ScriptLine& line, std::string& error) {
          out_ << "  host>";
          for (const std::u16string& word : line.words)
              out_ << " " << ShowWord(word);
          out_ << "\n";
          const bool ran = Execute(line);
          error = error_;
          return ran;
      }) {
    // The default instrument type, which the instrument command overrides.
    host_.systemStrings[u"InstrumentType"] = u"LogicAnalyzer";
    // Every call the add-in makes into the host is written to the transcript as it happens.
    host_.onCall = [this](const HostCall& call) {
        out_ << "    host " << call.Line() << "\n";
        // How this host shows help: it names the topic it was asked to display.
        if (call.name == "ExecuteCommand" && !host_.commands.empty() &&
            host_.commands.back().first == u"DisplayHelp")
            out_ << "    host shows help topic " << Quoted(host_.commands.back().second) << "\n";
    };
    // The commands capture this, so they are defined after out_, dialogs_ and host_ are set up.
    DefineCommands();
}

// The connection is released while onCall is still set, so calls the add-in makes while shutting
// down are still logged; onCall is cleared next because it captures this. Registry snapshots are
// restored newest first, so each one undoes its own change and the oldest leaves the state the
// session started from.
Session::~Session() {
    ReleaseConnection();
    host_.onCall = nullptr;
    if (!tempFolder_.empty()) {
        // Errors are ignored because a destructor has nowhere to report them.
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(tempFolder_), ignored);
    }
    // The registry as the session found it.
    for (auto kept = registryKept_.rbegin(); kept != registryKept_.rend(); ++kept)
        platform::RestoreRegistryTree(HKEY_CLASSES_ROOT, kept->first, kept->second);
    if (com_) {
#ifdef _WIN32
        // com_ is set only after CoInitialize succeeded, so this balances exactly one successful
        // initialisation.
        CoUninitialize();
#endif
    }
}

// Checks only that the library can hand out class objects; CreateConnection makes the connection
// later. classId_ is kept only on success.
bool Session::LoadLibrary(const std::string& path, const CLSID& classId, std::string& error) {
    library_ = platform::Library::Load(path, error);
    if (!library_) return false;
    if (!library_.Export("DllGetClassObject")) {
        error = path + " has no DllGetClassObject export";
        return false;
    }
    classId_ = classId;
    return true;
}

bool Session::UseComActivation(const CLSID& classId, const std::string* registerPath,
                               std::string& error) {
#ifdef _WIN32
    if (FAILED(CoInitialize(nullptr))) {
        error = "COM could not be initialised";
        return false;
    }
    // Set right after initialising, so the destructor uninitialises even if the registration below
    // fails.
    com_ = true;
    classId_ = classId;
    // comKey_ is the class key below HKEY_CLASSES_ROOT; RegisteredServer reads its InprocServer32
    // default value.
    comKey_ = u"CLSID\\" + platform::GuidText(classId);
    if (registerPath) {
        // The key is saved before writing, so the destructor can undo the registration the session
        // makes.
        KeepRegistry(comKey_ + u"\\InprocServer32");
        if (!platform::WriteRegistryString(HKEY_CLASSES_ROOT, comKey_ + u"\\InprocServer32", u"",
                                           platform::Utf8ToUtf16(*registerPath))) {
            error = "cannot register " + *registerPath;
            return false;
        }
    } else if (RegisteredServer().empty()) {
        // Without a register path the class must already be registered; an empty server path
        // counts as unregistered.
        error = "class " + platform::Utf16ToUtf8(platform::GuidText(classId)) +
                " is not registered (install the add-in, or add --register)";
        return false;
    }
    return true;
#else
    (void)classId;
    (void)registerPath;
    error = "COM activation needs the Windows build";
    return false;
#endif
}

// A key below HKEY_CLASSES_ROOT, not the root itself (which a deletion would empty).
bool Session::NamesKey(std::u16string_view subkey) {
    // True when the name has any character other than a backslash, so "" and "\\" are both
    // refused.
    return subkey.find_first_not_of(u'\\') != std::u16string_view::npos;
}

// Saves one snapshot per change for the destructor to restore. For CLSID\{id}\InprocServer32,
// where CLSID exists but CLSID\{id} does not, the loop checks CLSID and then saves CLSID\{id}. If
// every prefix exists, it saves the full key.
void Session::KeepRegistry(std::u16string_view subkey) {
    // The first key of the path that does not exist yet holds everything the change creates.
    for (std::size_t end = subkey.find(u'\\', 1);; end = subkey.find(u'\\', end + 1)) {
        // The search starts at index 1 so a leading backslash is not taken as a separator giving
        // an empty prefix. When end is npos, substr yields the whole key.
        const std::u16string_view path = subkey.substr(0, end);
        if (end == std::u16string_view::npos ||
            !platform::RegistryKeyExists(HKEY_CLASSES_ROOT, path)) {
            registryKept_.emplace_back(path, platform::SaveRegistryTree(HKEY_CLASSES_ROOT, path));
            return;
        }
    }
}

std::string Session::RegisteredServer() const {
    const auto path =
        platform::ReadRegistryString(HKEY_CLASSES_ROOT, comKey_ + u"\\InprocServer32", u"", 260);
    // A missing or unreadable value gives an empty string.
    return path ? platform::Utf16ToUtf8(*path) : std::string();
}

// Needs LoadLibrary or UseComActivation to have succeeded first. With com_ set, the class is
// created through COM; otherwise it comes from the loaded library's class factory.
bool Session::CreateConnection(IUnknown** connection) {
    HRESULT hr;
#ifdef _WIN32
    if (com_) {
        hr = CoCreateInstance(classId_, nullptr, CLSCTX_INPROC_SERVER, IID_IcvProbeAddIn,
                              reinterpret_cast<void**>(connection));
        // The COM path reports its result every time, while the library path below logs only
        // failures.
        out_ << "  CoCreateInstance -> " << HResultText(hr) << "\n";
        return SUCCEEDED(hr);
    }
#endif
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    // LoadLibrary already checked that this export exists.
    auto getClassObject = reinterpret_cast<GetClassObject>(library_.Export("DllGetClassObject"));
    platform::com_ptr<IClassFactory> factory;
    hr = getClassObject(classId_, IID_IClassFactory, factory.put_void());
    if (FAILED(hr)) {
        out_ << "  DllGetClassObject -> " << HResultText(hr) << "\n";
        return false;
    }
    // The factory is released when it leaves scope; only the created interface is passed back.
    hr = factory->CreateInstance(nullptr, IID_IcvProbeAddIn, reinterpret_cast<void**>(connection));
    if (FAILED(hr)) out_ << "  CreateInstance -> " << HResultText(hr) << "\n";
    return SUCCEEDED(hr);
}

void Session::ReleaseConnection() {
    // Silent when there is nothing to release, so Run, the destructor and connect can all call it.
    if (!connection_) return;
    connection_.reset();
    out_ << "  connection released\n";
}

bool Session::RequireConnection() {
    if (connection_) return true;
    error_ = "no connection: use connect or connect-restore first";
    return false;
}

// lastResult_ is what expect hr compares against.
void Session::ShowResult(HRESULT hr, const std::string& extra) {
    lastResult_ = hr;
    out_ << "  -> " << HResultText(hr) << extra << "\n";
}

// Always returns true: a failed check is reported and remembered in checksFailed_ but does not
// stop the script. Run turns it into exit code 1 at the end.
bool Session::Check(bool held, const std::string& what, const std::string& actual) {
    if (held) {
        out_ << "  ok\n";
    } else {
        out_ << "  CHECK FAILED: expected " << what << ", got " << actual << "\n";
        checksFailed_ = true;
    }
    return true;
}

void Session::DefineCommands() {
    // Parses a numeric argument and leaves error_ set for the transcript on failure.
    auto number = [this](const std::u16string& word, LONG& value) {
        if (ToLong(word, value)) return true;
        error_ = "not a number: " + Utf8(word);
        return false;
    };
    // A call with an out flag.
    auto flagged = [this](HRESULT hr, const LONG& flag) {  // flag read after the call
        // lastFlag_ is what expect flag compares against.
        lastFlag_ = flag;
        ShowResult(hr, ", flag " + std::to_string(flag));
        return true;
    };
    // connect takes an optional module number (default 0); connect-restore takes none. The number
    // is parsed before the old connection is released, so a bad argument leaves that connection in
    // place.
    auto connect = [this, number, flagged](const Words& w, bool restore) {
        LONG module = 0;
        if (!restore && w.size() > 1 && !number(w[1], module)) return false;
        ReleaseConnection();
        platform::com_ptr<IcvProbeAddIn> created;
        // Any earlier connection is already released here, so a failure leaves the session with
        // none.
        if (!CreateConnection(reinterpret_cast<IUnknown**>(created.put()))) {
            error_ = "the add-in library created no connection";
            return false;
        }
        // Stored before Connect runs and kept even if Connect fails, so later commands can still
        // call the add-in or release it.
        connection_ = std::move(created);
        LONG flag = 0;
        const HRESULT hr = restore ? connection_->ConnectAndRestore(&flag, host_.Object())
                                   : connection_->Connect(&flag, host_.Object(), module);
        return flagged(hr, flag);
    };

    // The host's side.
    commands_["instrument"] = {1, 1, [this](const Words& w) {
                                   host_.systemStrings[u"InstrumentType"] = w[1];
                                   return true;
                               }};
    commands_["system-string"] = {2, 2, [this](const Words& w) {
                                      host_.systemStrings[w[1]] = w[2];
                                      return true;
                                  }};
    // The upper bound of 100000 words leaves the count effectively open. The module's whole label
    // list is replaced; each label is built from its word, with the other fields empty or zero.
    commands_["labels"] = {1, 100000, [this, number](const Words& w) {
                               LONG module;
                               if (!number(w[1], module)) return false;
                               auto& labels = host_.moduleLabels[module];
                               labels.clear();
                               for (std::size_t i = 2; i < w.size(); ++i)
                                   labels.push_back({w[i], u"", {}, 0});
                               return true;
                           }};
    commands_["offer"] = {2, 2, [this](const Words& w) {
                              // Anything other than on or off is refused rather than read as off.
                              const bool on = w[2] == u"on";
                              if (!on && w[2] != u"off") return Fail("offer takes on or off");
                              if (w[1] == u"System")
                                  host_.offerSystem = on;
                              else if (w[1] == u"System2")
                                  host_.offerSystem2 = on;
                              else
                                  return Fail("offer System or System2");
                              return true;
                          }};
    commands_["behaviour"] = {
        1, 2, [this](const Words& w) {
            // reset takes no mode; every other form needs a service (or all) and a mode.
            if (w[1] == u"reset" && w.size() == 2) {
                host_.ClearBehaviours();
                return true;
            }
            Behaviour behaviour;
            if (w.size() != 3 || !ParseBehaviour(w[2], behaviour))
                return Fail("behaviour SERVICE accept|refuse|flag-1|fail|no-out-text");
            // all goes to SetDefaultBehaviour instead of a single service slot.
            if (w[1] == u"all") {
                host_.SetDefaultBehaviour(behaviour);
                return true;
            }
            Service service;
            int slot;
            if (!ParseService(w[1], service, slot)) return Fail("unknown service " + Utf8(w[1]));
            host_.SetBehaviour(service, slot, behaviour);
            return true;
        }};
    commands_["saved-string"] = {2, 2, [this](const Words& w) {
                                     host_.savedStrings[w[1]] = w[2];
                                     return true;
                                 }};
    commands_["saved-long"] = {
        2, 2, [this, number](const Words& w) { return number(w[2], host_.savedLongs[w[1]]); }};
    commands_["clear-calls"] = {0, 0, [this](const Words&) {
                                    host_.ClearCalls();
                                    return true;
                                }};
    commands_["forget-saved"] = {0, 0, [this](const Words&) {
                                     host_.savedStrings.clear();
                                     host_.savedLongs.clear();
                                     return true;
                                 }};
    commands_["instance-name"] = {1, 1, [this](const Words& w) {
                                      host_.instanceName = w[1];
                                      return true;
                                  }};
    commands_["next-menu-handle"] = {
        1, 1, [this, number](const Words& w) { return number(w[1], host_.nextMenuHandle); }};
    commands_["registry"] = {
        2, 2, [this](const Words& w) {
            // KeepRegistry runs before the write, so the snapshot shows the key as it was. The
            // value written is the key's default value.
            if (!NamesKey(w[1])) return Fail("registry: no key named");
            KeepRegistry(w[1]);
            if (platform::WriteRegistryString(HKEY_CLASSES_ROOT, w[1], u"", w[2])) return true;
            return Fail("cannot write the registry");
        }};
    commands_["registry-delete"] = {1, 1, [this](const Words& w) {
                                        if (!NamesKey(w[1]))
                                            return Fail("registry-delete: no key named");
                                        KeepRegistry(w[1]);
                                        // The key is saved first so the destructor can bring it
                                        // back.
                                        platform::DeleteRegistryKey(HKEY_CLASSES_ROOT, w[1]);
                                        return true;
                                    }};

    // Paths arrive with ${TEMP} already expanded by Execute. The file is truncated, and the
    // optional second word is written as UTF-8.
    commands_["create-file"] = {1, 2, [this](const Words& w) {
                                    std::ofstream file(std::filesystem::path(w[1]),
                                                       std::ios::binary | std::ios::trunc);
                                    if (w.size() > 2) file << Utf8(w[2]);
                                    if (!file.flush()) return Fail("cannot write " + Utf8(w[1]));
                                    return true;
                                }};
    commands_["delete-file"] = {1, 1, [](const Words& w) {
                                    std::error_code ignored;
                                    // A missing file is not an error.
                                    std::filesystem::remove(std::filesystem::path(w[1]), ignored);
                                    return true;
                                }};

    // Calls into the add-in.
    commands_["connect"] = {0, 1, [connect](const Words& w) { return connect(w, false); }};
    commands_["connect-restore"] = {0, 0, [connect](const Words& w) { return connect(w, true); }};
    commands_["release"] = {0, 0, [this](const Words&) {
                                // Unlike the internal ReleaseConnection, this script command
                                // treats having nothing to release as an error.
                                if (!RequireConnection()) return false;
                                ReleaseConnection();
                                return true;
                            }};
    // plain, withFlag and watched turn an IcvProbeAddIn member pointer into a one-argument
    // Command, so several commands share one body.
    auto plain = [this, number](HRESULT (STDMETHODCALLTYPE IcvProbeAddIn::*method)(LONG)) {
        return Command{1, 1, [this, number, method](const Words& w) {
                           LONG value;
                           if (!RequireConnection() || !number(w[1], value)) return false;
                           ShowResult((connection_.get()->*method)(value));
                           return true;
                       }};
    };
    auto withFlag = [this, number,
                     flagged](HRESULT (STDMETHODCALLTYPE IcvProbeAddIn::*method)(LONG*, LONG)) {
        return Command{1, 1, [this, number, flagged, method](const Words& w) {
                           LONG value, flag = 0;
                           if (!RequireConnection() || !number(w[1], value)) return false;
                           // The flag starts at 0, so a method that does not write it shows flag
                           // 0.
                           return flagged((connection_.get()->*method)(&flag, value), flag);
                       }};
    };
    // The two calls that may open the add-in's dialog: it gets the queued dialog actions.
    auto watched = [this, number](HRESULT (STDMETHODCALLTYPE IcvProbeAddIn::*method)(LONG)) {
        return Command{1, 1, [this, number, method](const Words& w) {
                           LONG value;
                           if (!RequireConnection() || !number(w[1], value)) return false;
                           // No extra reference for the call: the host may let go of the
                           // add-in from inside the dialog (`dialog host release`).
                           IcvProbeAddIn* addIn = connection_.get();
                           // Stays E_UNEXPECTED if Watch returns without running the call.
                           HRESULT hr = E_UNEXPECTED;
                           // dialogs_.Watch runs the call, and dialog lines queued earlier can run
                           // through Execute while it is in progress.
                           dialogs_.Watch([&] { hr = (addIn->*method)(value); });
                           ShowResult(hr);
                           return true;
                       }};
    };
    commands_["activate"] = watched(&IcvProbeAddIn::Activate);
    commands_["menu"] = watched(&IcvProbeAddIn::OnMenuCommand);
    commands_["dialog"] = {1, 100000, [this](const Words& w) {
                               // Dialog lines keep ${TEMP} unexpanded (see Execute) and carry the
                               // current line number; inside a nested run, that is the number of
                               // the line being handled.
                               ScriptLine line{currentLine_, w};
                               return dialogs_.Queue(line, error_);
                           }};
    commands_["detach"] = plain(&IcvProbeAddIn::DetachModule);
    commands_["notify"] = plain(&IcvProbeAddIn::NotifyValue);
    commands_["query-option"] = withFlag(&IcvProbeAddIn::QueryOption);
    commands_["query-option2"] = withFlag(&IcvProbeAddIn::QueryOption2);
    commands_["attach"] = withFlag(&IcvProbeAddIn::AttachModule);
    commands_["disconnect"] = {0, 0, [this](const Words&) {
                                   if (!RequireConnection()) return false;
                                   ShowResult(connection_->Disconnect());
                                   return true;
                               }};
    commands_["set-instance-name"] = {
        1, 1, [this](const Words& w) {
            if (!RequireConnection()) return false;
            ShowResult(connection_->SetInstanceName(platform::AllocBstr(w[1])));
            return true;
        }};
    commands_["set-setup"] = {
        1, 1, [this, flagged](const Words& w) {
            if (!RequireConnection()) return false;
            LONG flag = 0;
            return flagged(connection_->SetSetup(&flag, platform::AllocBstr(w[1])), flag);
        }};
    commands_["set-property"] = {2, 2, [this, flagged](const Words& w) {
                                     if (!RequireConnection()) return false;
                                     LONG flag = 0;
                                     return flagged(
                                         connection_->SetProperty(&flag, platform::AllocBstr(w[1]),
                                                                  platform::AllocBstr(w[2])),
                                         flag);
                                 }};
    commands_["get-property"] = {
        1, 1, [this](const Words& w) {
            if (!RequireConnection()) return false;
            LONG flag = 0;
            platform::unique_bstr value;
            const HRESULT hr =
                connection_->GetProperty(&flag, platform::AllocBstr(w[1]), value.put());
            // lastValue_ is recorded even when the flag is 0, but the transcript shows the value
            // only when the flag is nonzero.
            lastFlag_ = flag;
            lastValue_ = platform::BstrText(value.get());
            ShowResult(hr, ", flag " + std::to_string(flag) +
                               (flag ? ", value " + Quoted(lastValue_) : ""));
            return true;
        }};
    commands_["save-state"] = {0, 0, [this, flagged](const Words&) {
                                   if (!RequireConnection()) return false;
                                   LONG flag = 0;
                                   return flagged(connection_->SaveState(&flag), flag);
                               }};
    // Shared by the IcvProbeAddIn2 commands. It queries the interface on each use and releases it
    // after the single call; call is any callable taking the interface.
    auto second = [this](const Words&, auto call) {
        if (!RequireConnection()) return false;
        platform::com_ptr<IcvProbeAddIn2> addIn2;
        const HRESULT hr = connection_->QueryInterface(IID_IcvProbeAddIn2, addIn2.put_void());
        if (FAILED(hr)) return Fail("the connection does not offer IcvProbeAddIn2");
        ShowResult(call(addIn2.get()));
        return true;
    };
    commands_["notify2"] = {
        1, 1, [this, number, second](const Words& w) {
            LONG value;
            // The number is checked before the connection, so a bad number is reported even when
            // there is no connection.
            if (!number(w[1], value)) return false;
            return second(w, [value](IcvProbeAddIn2* p) { return p->NotifyValue2(value); });
        }};
    commands_["notify-event"] = {0, 0, [second](const Words& w) {
                                     return second(
                                         w, [](IcvProbeAddIn2* p) { return p->NotifyEvent(); });
                                 }};

    // Checks.
    commands_["expect"] = {
        2, 4, [this, number](const Words& w) {
            const std::string what = Utf8(w[1]);
            // args(n) counts the words after the check name: "expect saved-long KEY 5" has four
            // words, which is n + 2 with n = 2.
            auto args = [&](std::size_t n) {
                if (w.size() == n + 2) return true;
                error_ = "expect " + what + " takes " + std::to_string(n) + " argument(s)";
                return false;
            };
            LONG n;
            if (what == "hr") {
                HRESULT hr;
                if (!args(1) || !ParseHResult(w[2], hr)) return Fail("expect hr HRESULT");
                return Check(hr == lastResult_, HResultText(hr), HResultText(lastResult_));
            }
            if (what == "flag") {
                if (!args(1) || !number(w[2], n)) return false;
                return Check(n == lastFlag_, std::to_string(n), std::to_string(lastFlag_));
            }
            if (what == "value") {
                if (!args(1)) return false;
                return Check(w[2] == lastValue_, Quoted(w[2]), Quoted(lastValue_));
            }
            if (what == "module-string") {
                if (!args(3) || !number(w[2], n)) return false;
                // Module strings are keyed by module number and name; an absent entry is shown as
                // none.
                auto it = host_.moduleStrings.find({n, w[3]});
                const std::u16string actual =
                    it == host_.moduleStrings.end() ? u"(none)" : it->second;
                return Check(it != host_.moduleStrings.end() && it->second == w[4], Quoted(w[4]),
                             it == host_.moduleStrings.end() ? "none" : Quoted(actual));
            }
            if (what == "message") {
                if (!args(1)) return false;
                // Only the latest message is compared.
                const std::u16string actual =
                    host_.messages.empty() ? u"" : host_.messages.back().text;
                return Check(!host_.messages.empty() && actual == w[2], Quoted(w[2]),
                             host_.messages.empty() ? "no message" : Quoted(actual));
            }
            if (what == "messages") {
                if (!args(1) || !number(w[2], n)) return false;
                return Check(static_cast<std::size_t>(n) == host_.messages.size(),
                             std::to_string(n), std::to_string(host_.messages.size()));
            }
            if (what == "saved-string") {
                if (!args(2)) return false;
                auto it = host_.savedStrings.find(w[2]);
                return Check(it != host_.savedStrings.end() && it->second == w[3], Quoted(w[3]),
                             it == host_.savedStrings.end() ? "none" : Quoted(it->second));
            }
            if (what == "saved-long") {
                if (!args(2) || !number(w[3], n)) return false;
                auto it = host_.savedLongs.find(w[2]);
                return Check(it != host_.savedLongs.end() && it->second == n, std::to_string(n),
                             it == host_.savedLongs.end() ? "none" : std::to_string(it->second));
            }
            if (what == "menu-items") {
                if (!args(1) || !number(w[2], n)) return false;
                return Check(static_cast<std::size_t>(n) == host_.menuItems.size(),
                             std::to_string(n), std::to_string(host_.menuItems.size()));
            }
            if (what == "host-calls") {
                Service service;
                int slot;
                if (!args(2) || !ParseService(w[2], service, slot) || !number(w[3], n))
                    return Fail("expect host-calls SERVICE COUNT");
                // Counts the recorded calls for one service slot; for example, "expect host-calls
                // StoreString 1" looks at System slot 11.
                const std::size_t count = host_.CallsOf(service, slot).size();
                return Check(count == static_cast<std::size_t>(n), std::to_string(n),
                             std::to_string(count));
            }
            if (what == "command") {
                if (!args(2)) return false;
                // Only the most recent ExecuteCommand pair is compared.
                const auto& commands = host_.commands;
                const std::string actual = commands.empty() ? "no command"
                                                            : Quoted(commands.back().first) + " " +
                                                                  Quoted(commands.back().second);
                return Check(!commands.empty() && commands.back().first == w[2] &&
                                 commands.back().second == w[3],
                             Quoted(w[2]) + " " + Quoted(w[3]), actual);
            }
            if (what == "commands") {
                if (!args(1) || !number(w[2], n)) return false;
                return Check(static_cast<std::size_t>(n) == host_.commands.size(),
                             std::to_string(n), std::to_string(host_.commands.size()));
            }
            if (what == "dialogs") {
                if (!args(1) || !number(w[2], n)) return false;
                return Check(n == dialogs_.Opened(), std::to_string(n),
                             std::to_string(dialogs_.Opened()));
            }
            if (what == "host-references") {
                if (!args(1) || !number(w[2], n)) return false;
                return Check(n == host_.References(), std::to_string(n),
                             std::to_string(host_.References()));
            }
            error_ = "unknown check " + what;
            return false;
        }};
}

// Replaces every ${TEMP} with one folder per session, created on first use; words without ${TEMP}
// come back unchanged and create nothing.
std::u16string Session::Expand(const std::u16string& word) {
    static const std::u16string kTemp = u"${TEMP}";
    const std::size_t at = word.find(kTemp);
    if (at == std::u16string::npos) return word;
    if (tempFolder_.empty()) {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path base = fs::temp_directory_path(error);
        // The steady-clock count stamps the folder name. If that folder already exists,
        // create_directory returns false and the next attempt number is tried, up to 100, while a
        // real error stops at once.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int attempt = 0; !error && tempFolder_.empty() && attempt < 100; ++attempt) {
            const fs::path folder =
                base / ("probe-host-" + std::to_string(stamp) + "-" + std::to_string(attempt));
            if (fs::create_directory(folder, error)) tempFolder_ = folder.u16string();
        }
        if (tempFolder_.empty()) return word;  // left as written: the file operations then fail
    }
    std::u16string expanded = word;
    // The search resumes past each inserted path, so the folder name is never rescanned; in
    // ${TEMP}/a${TEMP}, both occurrences are replaced.
    for (std::size_t i = at; (i = expanded.find(kTemp, i)) != std::u16string::npos;
         i += tempFolder_.size())
        expanded.replace(i, kTemp.size(), tempFolder_);
    return expanded;
}

bool Session::Execute(const ScriptLine& line) {
    // The name and argument count are checked before expanding, so counts refer to the words as
    // written.
    const std::string name = Utf8(line.words[0]);
    auto found = commands_.find(name);
    if (found == commands_.end()) return Fail("unknown command " + name);
    const int args = static_cast<int>(line.words.size()) - 1;
    if (args < found->second.minArgs || args > found->second.maxArgs)
        return Fail("wrong number of arguments for " + name);
    Words words;
    for (const std::u16string& word : line.words)
        words.push_back(name == "dialog" ? word : Expand(word));
    // Execute re-enters itself when a watched call runs dialog lines. exchange saves the outer
    // line number and the line after the run restores it, so the dialog command sees the line
    // being run.
    const int outer = std::exchange(currentLine_, line.number);
    // Each command starts with no error, so a stale message from an earlier line is never
    // reported.
    error_.clear();
    const bool ran = found->second.run(words);
    currentLine_ = outer;
    return ran;
}

// Echoes each line with > and stops at the first line whose command fails, printing error_ and
// returning 2.
int Session::Run(const std::vector<ScriptLine>& lines) {
    for (const ScriptLine& line : lines) {
        out_ << ">";
        for (const std::u16string& word : line.words)
            out_ << " " << ShowWord(word);
        out_ << "\n";
        if (!Execute(line)) {
            out_ << "error: line " << line.number << ": " << error_ << "\n";
            return 2;
        }
    }
    // After the last line, any open connection is released and then dialogs_ finishes. The result
    // is 1 when a check failed or dialogs_.Held() is false, and 0 otherwise.
    ReleaseConnection();
    dialogs_.Finish();
    return checksFailed_ || !dialogs_.Held() ? 1 : 0;
}

}  // namespace probehost
