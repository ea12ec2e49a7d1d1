// A host application's side of the add-in contract, for tests and probe-host: serves
// IcvProbeSystem and IcvProbeSystem2 from its own state (saved state, module labels, system
// strings), can make any service refuse or fail, and logs every call with its arguments.
//
// Ownership is the host's as the contract says: it frees every BSTR it receives as an input,
// allocates what it returns with SysAllocString and CoTaskMemAlloc, and never frees what the
// add-in keeps (strings and arrays inside records it sends).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "probe-addin/interfaces.h"
#include "probe-addin/records.h"

namespace probehost {

// How a service answers.
enum class Behaviour {
    Accept,        // flag 1, S_OK
    Refuse,        // flag 0, S_OK
    FlagMinusOne,  // flag -1 (non-zero, not 1), S_OK
    Fail,          // flag 0, E_FAIL
    NoOutText,     // flag 1, S_OK, but no out text and no record array
};

enum class Service { System, System2 };

// One call into the host, as the host saw it. Out values are what the host wrote back.
struct HostCall {
    Service service;
    int slot;                       // operation number after IUnknown's three, from 1
    std::string name;               // e.g. "StoreString", "Op5"
    std::vector<std::string> args;  // inputs, formatted: 7, "text", &5 (in/out), out
    HRESULT result;
    LONG flag;
    std::vector<std::string> outs;  // what the host wrote: in/out longs, texts, record counts

    std::string Line() const;  // one transcript line
};

// A message the add-in reported through ReportMessage.
struct HostMessage {
    LONG kind;
    LONG code;
    std::u16string text;
};

// One answer played instead of the host's own: the HRESULT, the flag and every out value, however
// wrong, so that tests can be a host that misbehaves in any way.
struct ScriptedAnswer {
    HRESULT result = S_OK;
    LONG flag = 1;
    std::vector<LONG> longs;             // out and in/out longs in order; the rest are left alone
    std::optional<std::u16string> text;  // every out text; none: left null
    // Record arrays: `count` is written as the count; `records` entries are allocated (negative:
    // a null array). Their strings are `recordText`, or null with `missingStrings`; label records
    // get `pairCount` as their pair count and max(0, pairCount) pairs, or null pairs with
    // `nullPairs`.
    LONG count = 0;
    LONG records = 0;
    std::u16string recordText;
    bool missingStrings = false;
    LONG pairCount = 0;
    bool nullPairs = false;
};

template <class Iface>
class ServiceObject;

class RecordingHost {
public:
    RecordingHost();
    ~RecordingHost();
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    // The host object the add-in is connected to (no reference added).
    IUnknown* Object();
    // References the add-in side holds on the host object, over all its interfaces.
    LONG References() const { return references_; }

    // Which interfaces QueryInterface offers.
    bool offerSystem = true;
    bool offerSystem2 = true;

    // Behaviour of one service, or of all services without their own.
    void SetBehaviour(Service service, int slot, Behaviour behaviour);
    void SetDefaultBehaviour(Behaviour behaviour) { defaultBehaviour_ = behaviour; }
    void ClearBehaviours();

    // Values the host writes into out and in/out longs of a service, in parameter order. Without
    // them each gets its incoming value plus 1000 (so an out boolean, passed as 0, gets 1000).
    void SetOutLongs(Service service, int slot, std::vector<LONG> values);
    // The out text of a service without a state of its own (ops 31, 35, IcvProbeSystem2 ops 7 and
    // 10). Default "".
    void SetOutText(Service service, int slot, std::u16string text);
    // Records of the list services without a state of their own.
    std::vector<Record26> records26;  // op 26 and IcvProbeSystem2 op 2
    std::vector<Record39> records39;
    std::vector<Record48> records48;

    // The host's state.
    std::map<std::u16string, std::u16string> systemStrings;  // GetSystemString
    std::map<std::u16string, std::u16string> savedStrings;   // StoreString / LoadString
    std::map<std::u16string, LONG> savedLongs;               // StoreLong / LoadLong
    std::map<LONG, std::vector<LabelRecord>> moduleLabels;   // GetModuleLabels by module handle
    std::map<std::pair<LONG, std::u16string>, std::u16string> moduleStrings;  // SetModuleString
    std::optional<std::u16string> instanceName;  // GetInstanceName's answer; else the name asked
    LONG nextMenuHandle = 1001;                  // AddMenuItem hands out this, then the next
    std::vector<std::u16string> menuItems;
    std::vector<HostMessage> messages;
    std::vector<std::pair<std::u16string, std::u16string>> commands;  // ExecuteCommand
    std::vector<LabelRecord> receivedLabels;  // records sent with ops 51 and 52
    // Interfaces asked for through QueryInterface, in order: "IcvProbeSystem", "IUnknown", ...
    std::vector<std::string> queried;

    // Asked first on every call (its arguments already formatted); an answer replaces the
    // behaviour, the out values and the state's own answers. The state still changes as for an
    // accepted call when the answer is S_OK with a non-zero flag.
    std::function<std::optional<ScriptedAnswer>(const HostCall&)> scripted;

    // Called with every call as it completes (for a live transcript).
    std::function<void(const HostCall&)> onCall;

    const std::vector<HostCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // The calls of one service, in order.
    std::vector<HostCall> CallsOf(Service service, int slot) const;

    class SystemObject;
    class System2Object;

private:
    friend class SystemObject;
    friend class System2Object;
    template <class Iface>
    friend class ServiceObject;
    struct Unknown;

    using Value = std::variant<LONG, std::intptr_t, LONG*, std::u16string, BSTR*, Record26Wire**,
                               Record39Wire**, Record48Wire**, LabelRecordWire**, LabelRecord,
                               const LabelRecordWire*>;

    HRESULT QueryInterface(REFIID riid, void** ppv);
    ULONG AddRef();
    ULONG Release();

    // The one path of every service call.
    template <class... A>
    HRESULT Serve(Service service, int slot, const char* name, LONG* flag, A... args) {
        std::vector<Value> values;
        values.reserve(sizeof...(A));
        (values.push_back(Take(args)), ...);
        return Handle(service, slot, name, flag, values);
    }
    HRESULT Handle(Service service, int slot, const char* name, LONG* flag,
                   std::vector<Value>& values);

    static Value Take(LONG v) { return v; }
    static Value Take(std::intptr_t v) { return v; }  // pointer-sized off Win32
    static Value Take(LONG* v) { return v; }
    static Value Take(BSTR text);  // copies and frees: inputs belong to the host
    static Value Take(BSTR* out) { return out; }
    static Value Take(Record26Wire** out) { return out; }
    static Value Take(Record39Wire** out) { return out; }
    static Value Take(Record48Wire** out) { return out; }
    static Value Take(LabelRecordWire** out) { return out; }
    static Value Take(LabelRecordWire record);  // copies; the strings stay the add-in's
    static Value Take(LabelRecordWire* records) {
        return static_cast<const LabelRecordWire*>(records);
    }

    static bool IsRecordsOut(const Value& value);
    static std::vector<std::string> FormatArgs(Service service, int slot,
                                               const std::vector<Value>& values);
    static std::string PointedByte(const std::vector<Value>& values);
    Behaviour BehaviourFor(Service service, int slot) const;
    void WriteScripted(HostCall& call, std::vector<Value>& values, const ScriptedAnswer& answer);
    void Remember(Service service, int slot, std::vector<Value>& values);

    SystemObject* system_;
    System2Object* system2_;
    Unknown* unknown_;
    LONG references_ = 0;
    Behaviour defaultBehaviour_ = Behaviour::Accept;
    std::map<std::pair<Service, int>, Behaviour> behaviours_;
    std::map<std::pair<Service, int>, std::vector<LONG>> outLongs_;
    std::map<std::pair<Service, int>, std::u16string> outTexts_;
    std::vector<HostCall> calls_;
};

}  // namespace probehost
