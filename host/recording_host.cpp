/*
 * Plays the host's side of every service call the add-in makes and logs each one. Each interface
 * method of the two service objects expands into a call to Serve, which copies the arguments into
 * Values and passes them to Handle. Handle formats the inputs first. It then takes a scripted
 * answer if one is given. Otherwise it picks a behaviour, fills the out values from configured
 * values or the host's state, updates the state for accepted calls, and hands the finished
 * HostCall to onCall and to calls_. All service objects share the host's one QueryInterface and
 * one reference count. The helpers at the top turn values into transcript text and build arrays
 * the host allocates for the add-in.
 */
#include "host/recording_host.h"

#include <cstdio>

#include "platform/text.h"
#include "platform/unique.h"

namespace probehost {

namespace {

using Key = std::pair<Service, int>;

// Works on the UTF-8 bytes. Quotes and backslashes get a backslash, CR, LF and tab get their
// letter escapes, and any other byte below 0x20 becomes \xNN. For example, a text holding a quote
// and the byte 0x01 comes out as "\"\x01".
std::string Quote(std::u16string_view text) {
    std::string out = "\"";
    for (char c : platform::Utf16ToUtf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Example: name "a", text "b", pairs (1,2) and (3,4) and value 5 come out as {"a", "b", [(1,2),
// (3,4)], 5}.
std::string FormatLabel(const LabelRecord& record) {
    std::string out = "{" + Quote(record.name) + ", " + Quote(record.text) + ", [";
    for (std::size_t i = 0; i < record.pairs.size(); ++i) {
        if (i) out += ", ";
        out += "(" + std::to_string(record.pairs[i].first) + "," +
               std::to_string(record.pairs[i].second) + ")";
    }
    return out + "], " + std::to_string(record.value) + "}";
}

// Any result other than S_OK is shown as eight hex digits, so E_FAIL reads 0x80004005.
std::string FormatResult(HRESULT hr) {
    if (hr == S_OK) return "S_OK";
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Any service other than System is named System2.
const char* ServiceName(Service service) {
    return service == Service::System ? "System" : "System2";
}

// Reads a record the add-in keeps; nothing is freed.
LabelRecord CopyLabel(const LabelRecordWire& wire) {
    // The wire's pairs form a flat array of 2*pairCount LONGs, read as (first, second). Null pairs
    // or a count of zero or less gives no pairs.
    LabelRecord record{
        platform::BstrText(wire.name), platform::BstrText(wire.text), {}, wire.value};
    for (LONG i = 0; wire.pairs && i < wire.pairCount; ++i)
        record.pairs.emplace_back(wire.pairs[2 * i], wire.pairs[2 * i + 1]);
    return record;
}

// Host-allocated record arrays: the array with CoTaskMemAlloc, strings as BSTRs.
template <class Wire>
Wire* AllocRecords(std::size_t count) {
    // A count of zero still allocates one element, so an empty list comes back as a non-null
    // array. Zeroing the array leaves any field not written null or 0.
    auto* array = static_cast<Wire*>(CoTaskMemAlloc(sizeof(Wire) * (count ? count : 1)));
    if (array) std::memset(array, 0, sizeof(Wire) * (count ? count : 1));
    return array;
}

// Every string is a fresh BSTR and the bool flag is sent as 1 or 0. If the array allocation fails,
// the loop does nothing and null is returned.
Record26Wire* ToHost(const std::vector<Record26>& records) {
    auto* array = AllocRecords<Record26Wire>(records.size());
    for (std::size_t i = 0; array && i < records.size(); ++i)
        array[i] = {platform::AllocBstr(records[i].first), platform::AllocBstr(records[i].second),
                    records[i].value, records[i].flag ? 1 : 0};
    return array;
}

Record39Wire* ToHost(const std::vector<Record39>& records) {
    auto* array = AllocRecords<Record39Wire>(records.size());
    for (std::size_t i = 0; array && i < records.size(); ++i) {
        const Record39& r = records[i];
        array[i] = {r.a, r.b, r.c, r.d, r.flag ? 1 : 0, platform::AllocBstr(r.text)};
    }
    return array;
}

Record48Wire* ToHost(const std::vector<Record48>& records) {
    auto* array = AllocRecords<Record48Wire>(records.size());
    for (std::size_t i = 0; array && i < records.size(); ++i)
        array[i] = {platform::AllocBstr(records[i].text), records[i].value};
    return array;
}

// Each record gets its own CoTaskMemAlloc'd pair array. The pair count is written only when that
// array exists, so an empty list or a failed allocation sends count 0 with null pairs.
LabelRecordWire* ToHost(const std::vector<LabelRecord>& records) {
    auto* array = AllocRecords<LabelRecordWire>(records.size());
    for (std::size_t i = 0; array && i < records.size(); ++i) {
        const LabelRecord& r = records[i];
        LONG* pairs = nullptr;
        if (!r.pairs.empty()) {
            pairs = static_cast<LONG*>(CoTaskMemAlloc(r.pairs.size() * 2 * sizeof(LONG)));
            for (std::size_t k = 0; pairs && k < r.pairs.size(); ++k) {
                pairs[2 * k] = r.pairs[k].first;
                pairs[2 * k + 1] = r.pairs[k].second;
            }
        }
        array[i] = {platform::AllocBstr(r.name), platform::AllocBstr(r.text),
                    pairs ? static_cast<LONG>(r.pairs.size()) : 0, pairs, r.value};
    }
    return array;
}

// Scripted record arrays: as many records as the answer says, strings and pairs as it says.
BSTR ScriptedText(const ScriptedAnswer& a) {
    return a.missingStrings ? nullptr : platform::AllocBstr(a.recordText);
}

void Fill(Record26Wire& r, const ScriptedAnswer& a, LONG i) {
    // The record's index fills the numeric field and i & 1 fills the flag, so the flags run 0, 1,
    // 0, 1 across the array.
    r = {ScriptedText(a), ScriptedText(a), i, i & 1};
}
void Fill(Record39Wire& r, const ScriptedAnswer& a, LONG i) {
    r = {i, i, i, i, i & 1, ScriptedText(a)};
}
void Fill(Record48Wire& r, const ScriptedAnswer& a, LONG i) {
    r = {ScriptedText(a), i};
}
void Fill(LabelRecordWire& r, const ScriptedAnswer& a, LONG i) {
    LONG* pairs = nullptr;
    // The pairs hold 0, 1, 2, ... in order, so pairCount 2 gives (0,1),(2,3). The pair count is
    // written as scripted even when the pairs are null or the count is negative. This lets a test
    // send a count that does not match the pairs.
    if (!a.nullPairs && a.pairCount > 0) {
        pairs = static_cast<LONG*>(CoTaskMemAlloc(sizeof(LONG) * 2 * a.pairCount));
        for (LONG k = 0; pairs && k < 2 * a.pairCount; ++k)
            pairs[k] = k;
    }
    r = {ScriptedText(a), ScriptedText(a), a.pairCount, pairs, i};
}

template <class Wire>
Wire* ScriptedRecords(Wire*, const ScriptedAnswer& a) {
    if (a.records < 0) return nullptr;
    auto* array = AllocRecords<Wire>(static_cast<std::size_t>(a.records));
    for (LONG i = 0; array && i < a.records; ++i)
        Fill(array[i], a, i);
    return array;
}

}  // namespace

// Op 61's last argument: with bit 7 of the second argument set it is the address of a byte,
// which the host reads; otherwise a plain value.
std::string RecordingHost::PointedByte(const std::vector<Value>& values) {
    // Takes the marker from argument 1 and the last argument from index 3. That argument may
    // arrive as LONG or intptr_t; any non-integral alternative counts as 0.
    const LONG marker = std::get<LONG>(values[1]);
    const std::intptr_t last = std::visit(
        [](auto v) -> std::intptr_t {
            if constexpr (std::is_integral_v<decltype(v)>)
                return static_cast<std::intptr_t>(v);
            else
                return 0;
        },
        values[3]);
    // With marker 0x05 and last argument 12 this yields "12". With marker 0x85 and a non-null
    // address it reads one byte there, giving for example "&byte 3".
    if (!(marker & 0x80)) return std::to_string(last);
    if (!last) return "null";
    return "&byte " + std::to_string(*reinterpret_cast<const std::uint8_t*>(last));
}

// True for the four record-array out pointers. Their preceding argument is treated as the in/out
// count of the list.
bool RecordingHost::IsRecordsOut(const Value& value) {
    return std::holds_alternative<Record26Wire**>(value) ||
           std::holds_alternative<Record39Wire**>(value) ||
           std::holds_alternative<Record48Wire**>(value) ||
           std::holds_alternative<LabelRecordWire**>(value);
}

// Example: System.StoreString("k", "v") -> S_OK flag 1. A call that wrote values gets " =>" and
// each out value, such as => 1001.
std::string HostCall::Line() const {
    std::string line = std::string(ServiceName(service)) + "." + name + "(";
    for (std::size_t i = 0; i < args.size(); ++i)
        line += (i ? ", " : "") + args[i];
    line += ") -> " + FormatResult(result) + " flag " + std::to_string(flag);
    if (!outs.empty()) {
        line += " =>";
        for (const std::string& out : outs)
            line += " " + out;
    }
    return line;
}

// The host object's own IUnknown.
struct RecordingHost::Unknown final : IUnknown {
    // Forwards to the host, so this IUnknown and both service interfaces share one reference count
    // and one QueryInterface.
    explicit Unknown(RecordingHost& host) : host(host) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return host.QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return host.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return host.Release(); }
    RecordingHost& host;
};

// The host object's service interfaces, implemented from the interfaces' own rows: every
// operation goes to Serve with its slot and name.
#define CV_RECORD_HOST_METHOD(slot, name, params, args)               \
    HRESULT STDMETHODCALLTYPE name(CV_HOST_PARAMS params) override {  \
        return host_.Serve(kService, slot, #name, CV_HOST_ARGS args); \
    }

// Base of both service objects. Their IUnknown methods forward to the host, so a QueryInterface
// from any interface answers exactly as one from the host's own IUnknown.
template <class Iface>
class ServiceObject : public Iface {
public:
    explicit ServiceObject(RecordingHost& host) : host_(host) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return host_.QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return host_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return host_.Release(); }

protected:
    RecordingHost& host_;
};

// The method-list macro expands every IcvProbeSystem operation into a Serve call carrying kService
// and the operation's slot and name from its row.
class RecordingHost::SystemObject final : public ServiceObject<IcvProbeSystem> {
public:
    using ServiceObject::ServiceObject;
    static constexpr Service kService = Service::System;
    CV_ICVPROBESYSTEM_METHODS(CV_RECORD_HOST_METHOD)
};

class RecordingHost::System2Object final : public ServiceObject<IcvProbeSystem2> {
public:
    using ServiceObject::ServiceObject;
    static constexpr Service kService = Service::System2;
    CV_ICVPROBESYSTEM2_METHODS(CV_RECORD_HOST_METHOD)
};

#undef CV_RECORD_HOST_METHOD

// All three objects are made once and live until the destructor, whatever the reference count
// says.
RecordingHost::RecordingHost()
    : system_(new SystemObject(*this)),
      system2_(new System2Object(*this)),
      unknown_(new Unknown(*this)) {}

RecordingHost::~RecordingHost() {
    delete system_;
    delete system2_;
    delete unknown_;
}

IUnknown* RecordingHost::Object() {
    return unknown_;
}

// The request is recorded before ppv is checked, so even a call with a null ppv appears in
// `queried`.
HRESULT RecordingHost::QueryInterface(REFIID riid, void** ppv) {
    if (platform::SameGuid(riid, IID_IUnknown))
        queried.push_back("IUnknown");
    else if (platform::SameGuid(riid, IID_IcvProbeSystem))
        queried.push_back("IcvProbeSystem");
    else if (platform::SameGuid(riid, IID_IcvProbeSystem2))
        queried.push_back("IcvProbeSystem2");
    else
        queried.push_back("other");
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // IUnknown is offered whatever the flags say. Each service interface is offered only while its
    // offer flag is set.
    if (platform::SameGuid(riid, IID_IUnknown))
        *ppv = static_cast<IUnknown*>(unknown_);
    else if (offerSystem && platform::SameGuid(riid, IID_IcvProbeSystem))
        *ppv = static_cast<IcvProbeSystem*>(system_);
    else if (offerSystem2 && platform::SameGuid(riid, IID_IcvProbeSystem2))
        *ppv = static_cast<IcvProbeSystem2*>(system2_);
    else
        return E_NOINTERFACE;
    // A successful query adds one reference to the shared count that References() reports.
    AddRef();
    return S_OK;
}

// The host object outlives every connection, so its count only tells who still holds it.
ULONG RecordingHost::AddRef() {
    // Both return the count after the change. Nothing is freed when it reaches zero.
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}
ULONG RecordingHost::Release() {
    return static_cast<ULONG>(InterlockedDecrement(&references_));
}

void RecordingHost::SetBehaviour(Service service, int slot, Behaviour behaviour) {
    behaviours_[{service, slot}] = behaviour;
}

// Also puts the default back to Accept, so later calls use neither the per-slot behaviours nor a
// default set earlier.
void RecordingHost::ClearBehaviours() {
    behaviours_.clear();
    defaultBehaviour_ = Behaviour::Accept;
}

void RecordingHost::SetOutLongs(Service service, int slot, std::vector<LONG> values) {
    outLongs_[{service, slot}] = std::move(values);
}

void RecordingHost::SetOutText(Service service, int slot, std::u16string text) {
    outTexts_[{service, slot}] = std::move(text);
}

// Returns copies, so they stay valid after ClearCalls or further calls.
std::vector<HostCall> RecordingHost::CallsOf(Service service, int slot) const {
    std::vector<HostCall> found;
    for (const HostCall& call : calls_)
        if (call.service == service && call.slot == slot) found.push_back(call);
    return found;
}

// A behaviour set for the slot wins over the default.
Behaviour RecordingHost::BehaviourFor(Service service, int slot) const {
    auto it = behaviours_.find({service, slot});
    return it != behaviours_.end() ? it->second : defaultBehaviour_;
}

RecordingHost::Value RecordingHost::Take(BSTR text) {
    // The unique_bstr frees the input when the function returns, after BstrText has copied it.
    platform::unique_bstr owner(text);
    return platform::BstrText(text);
}

RecordingHost::Value RecordingHost::Take(LabelRecordWire record) {
    return CopyLabel(record);
}

// The inputs as the transcript shows them: numbers, quoted texts, &n for in/out longs, records.
std::vector<std::string> RecordingHost::FormatArgs(Service service, int slot,
                                                   const std::vector<Value>& values) {
    std::vector<std::string> args;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Value& v = values[i];
        std::string arg;
        if (service == Service::System && slot == 61 && i == 3)
            arg = PointedByte(values);
        else if (auto* n = std::get_if<LONG>(&v))
            arg = std::to_string(*n);
        else if (auto* p = std::get_if<std::intptr_t>(&v))
            arg = std::to_string(*p);
        else if (auto* l = std::get_if<LONG*>(&v))
            arg = *l ? "&" + std::to_string(**l) : "null";
        else if (auto* s = std::get_if<std::u16string>(&v))
            arg = Quote(*s);
        else if (auto* r = std::get_if<LabelRecord>(&v))
            arg = FormatLabel(*r);
        else if (auto* list = std::get_if<const LabelRecordWire*>(&v)) {
            // Op 52: the count stands just before the array.
            const LONG count = i > 0 && std::holds_alternative<LONG>(values[i - 1])
                                   ? std::get<LONG>(values[i - 1])
                                   : 0;
            arg = "[";
            for (LONG k = 0; *list && k < count; ++k)
                arg += (k ? ", " : "") + FormatLabel(CopyLabel((*list)[k]));
            arg += "]";
        } else
            arg = "out";
        args.push_back(std::move(arg));
    }
    return args;
}

// What an accepted call changes in the host's state.
void RecordingHost::Remember(Service service, int slot, std::vector<Value>& values) {
    // Only System calls change the state. Each case reads the argument types its operation passes;
    // for a wrong type, std::get throws.
    auto text = [&](std::size_t i) { return std::get<std::u16string>(values[i]); };
    auto number = [&](std::size_t i) { return std::get<LONG>(values[i]); };
    if (service != Service::System) return;
    switch (slot) {
        case 3:
            menuItems.push_back(text(0));
            break;
        case 4:
            messages.push_back({number(0), number(1), text(2)});
            break;
        case 11:
            // Storing under an existing name replaces the earlier value; StoreLong does the same.
            savedStrings[text(0)] = text(1);
            break;
        case 13:
            savedLongs[text(0)] = number(1);
            break;
        case 24:
            commands.emplace_back(text(0), text(1));
            break;
        case 34:
            moduleStrings[{number(0), text(1)}] = text(2);
            break;
        case 51:
            receivedLabels.push_back(std::get<LabelRecord>(values[2]));
            break;
        case 52: {
            // The count for op 52 is argument 2 and the list is argument 3. A null list adds
            // nothing.
            const auto* list = std::get<const LabelRecordWire*>(values[3]);
            for (LONG k = 0; list && k < number(2); ++k)
                receivedLabels.push_back(CopyLabel(list[k]));
            break;
        }
    }
}

void RecordingHost::WriteScripted(HostCall& call, std::vector<Value>& values,
                                  const ScriptedAnswer& answer) {
    // Scripted longs go to the non-null in/out longs in order. Null pointers and list counts are
    // skipped without using up a value, and longs left over once the list runs out keep their
    // incoming value.
    std::size_t nextLong = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        Value& v = values[i];
        const bool countOfList = i + 1 < values.size() && IsRecordsOut(values[i + 1]);
        if (auto* p = std::get_if<LONG*>(&v)) {
            if (!*p || countOfList || nextLong >= answer.longs.size()) continue;
            **p = answer.longs[nextLong++];
            call.outs.push_back(std::to_string(**p));
        } else if (auto* out = std::get_if<BSTR*>(&v)) {
            // Every non-null out text gets its own copy of the same scripted text. With no text,
            // it stays as the add-in set it.
            if (!*out || !answer.text) continue;
            **out = platform::AllocBstr(*answer.text);
            call.outs.push_back(Quote(*answer.text));
        } else if (IsRecordsOut(v) && i > 0) {
            // The count the add-in is told and the number of records allocated come from `count`
            // and `records` separately. Count 3 with records 1 writes 3 but allocates one record,
            // and the transcript shows "3 records (1 sent)".
            LONG* count = std::get<LONG*>(values[i - 1]);
            if (!count) continue;
            *count = answer.count;
            std::visit(
                [&](auto out) {
                    using T = decltype(out);
                    if constexpr (std::is_same_v<T, Record26Wire**> ||
                                  std::is_same_v<T, Record39Wire**> ||
                                  std::is_same_v<T, Record48Wire**> ||
                                  std::is_same_v<T, LabelRecordWire**>) {
                        if (out) *out = ScriptedRecords(*out, answer);
                    }
                },
                v);
            call.outs.push_back(std::to_string(answer.count) + " records (" +
                                std::to_string(answer.records) + " sent)");
        }
    }
}

HRESULT RecordingHost::Handle(Service service, int slot, const char* name, LONG* flag,
                              std::vector<Value>& values) {
    // The call starts as S_OK with flag 0. Every path below fills in the real result and flag
    // before logging it.
    HostCall call{service, slot, name, {}, S_OK, 0, {}};
    auto text = [&](std::size_t i) { return std::get<std::u16string>(values[i]); };
    auto number = [&](std::size_t i) { return std::get<LONG>(values[i]); };

    call.args = FormatArgs(service, slot, values);
    // With a null flag pointer the call is logged and answered with E_POINTER. The scripted hook
    // is not asked, no out value is written and the state does not change.
    if (!flag) {
        call.result = E_POINTER;
        if (onCall) onCall(call);
        calls_.push_back(call);
        return E_POINTER;
    }

    if (scripted) {
        if (std::optional<ScriptedAnswer> answer = scripted(call)) {
            WriteScripted(call, values, *answer);
            // Any non-zero flag counts as accepted here, so a scripted -1 with S_OK still updates
            // the state.
            if (answer->result == S_OK && answer->flag != 0) Remember(service, slot, values);
            *flag = answer->flag;
            call.result = answer->result;
            call.flag = answer->flag;
            if (onCall) onCall(call);
            calls_.push_back(std::move(call));
            return answer->result;
        }
    }

    // Services that read the host's state fill outText, stateLong or labels here. A missing entry
    // clears `known`.
    Behaviour behaviour = BehaviourFor(service, slot);
    // Services backed by the host's state refuse what the state does not have.
    bool known = true;
    std::u16string outText;
    if (auto it = outTexts_.find({service, slot}); it != outTexts_.end()) outText = it->second;
    std::optional<LONG> stateLong;
    const std::vector<LabelRecord>* labels = nullptr;
    static const std::vector<LabelRecord> noLabels;
    if (service == Service::System) {
        switch (slot) {
            case 2:
                // Without a set instanceName, the name the add-in asked for is echoed back.
                outText = instanceName ? *instanceName : text(0);
                break;
            case 17:
                if (auto it = savedStrings.find(text(0)); it != savedStrings.end())
                    outText = it->second;
                else
                    known = false;
                break;
            case 19:
                if (auto it = savedLongs.find(text(0)); it != savedLongs.end())
                    stateLong = it->second;
                else
                    known = false;
                break;
            case 25:
                if (auto it = systemStrings.find(text(0)); it != systemStrings.end())
                    outText = it->second;
                else
                    known = false;
                break;
            case 54:
                if (auto it = moduleLabels.find(number(0)); it != moduleLabels.end())
                    labels = &it->second;
                else
                    known = false;
                break;
        }
    }
    // A lookup that finds nothing turns any behaviour except Fail into Refuse, so Fail still
    // returns E_FAIL.
    if (!known && behaviour != Behaviour::Fail) behaviour = Behaviour::Refuse;

    // Accept and NoOutText give flag 1, FlagMinusOne gives -1, and Refuse and Fail give 0. Because
    // FlagMinusOne is non-zero with S_OK, it counts as accepted and changes the state.
    const LONG answer = behaviour == Behaviour::Accept || behaviour == Behaviour::NoOutText ? 1
                        : behaviour == Behaviour::FlagMinusOne                              ? -1
                                                                                            : 0;
    const HRESULT result = behaviour == Behaviour::Fail ? E_FAIL : S_OK;
    const bool accepted = answer != 0 && result == S_OK;
    // Out values are written in every mode but NoOutText, so that the add-in's handling of what a
    // refusing or failing host returns is exercised too; unknown state has nothing to return.
    const bool giveOuts = known && behaviour != Behaviour::NoOutText;

    // Each long is chosen in this order: configured values first, then an accepted op 3 takes
    // nextMenuHandle and advances it (1001, then 1002). Next, op 19 gets the stored long when it
    // was found and outs are given. Otherwise ops 3 and 19 leave it alone without logging it, and
    // any other long gets its incoming value plus 1000, even for a refused call.
    const std::vector<LONG>* longs = nullptr;
    if (auto it = outLongs_.find({service, slot}); it != outLongs_.end()) longs = &it->second;
    std::size_t nextLong = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        Value& v = values[i];
        const bool countOfList = i + 1 < values.size() && IsRecordsOut(values[i + 1]);
        if (auto* p = std::get_if<LONG*>(&v)) {
            if (!*p || countOfList) continue;
            if (longs && nextLong < longs->size())
                **p = (*longs)[nextLong++];
            else if (service == Service::System && slot == 3 && accepted)
                **p = nextMenuHandle++;
            else if (service == Service::System && slot == 19 && stateLong && giveOuts)
                **p = *stateLong;
            else if (service == Service::System && (slot == 3 || slot == 19))
                continue;
            else
                **p += 1000;
            call.outs.push_back(std::to_string(**p));
        } else if (auto* out = std::get_if<BSTR*>(&v)) {
            if (!*out || !giveOuts) continue;
            **out = platform::AllocBstr(outText);
            call.outs.push_back(Quote(outText));
        } else if (IsRecordsOut(v) && giveOuts && i > 0) {
            LONG* count = std::get<LONG*>(values[i - 1]);
            std::size_t n = 0;
            if (auto* r26 = std::get_if<Record26Wire**>(&v)) {
                **r26 = ToHost(records26);
                n = records26.size();
            } else if (auto* r39 = std::get_if<Record39Wire**>(&v)) {
                **r39 = ToHost(records39);
                n = records39.size();
            } else if (auto* r48 = std::get_if<Record48Wire**>(&v)) {
                **r48 = ToHost(records48);
                n = records48.size();
            } else if (auto* rl = std::get_if<LabelRecordWire**>(&v)) {
                const auto& list = labels ? *labels : noLabels;
                **rl = ToHost(list);
                n = list.size();
            } else {
                continue;
            }
            *count = static_cast<LONG>(n);
            call.outs.push_back(std::to_string(n) + " records");
        }
    }

    // The state changes only after all out values are written, so op 3's menu item is stored after
    // its handle has been written.
    if (accepted) Remember(service, slot, values);

    *flag = answer;
    call.result = result;
    call.flag = answer;
    if (onCall) onCall(call);
    calls_.push_back(std::move(call));
    return result;
}

}  // namespace probehost
