// The one mechanism behind every host service: argument kinds that marshal one add-in parameter
// each, and CallHost, which runs the common steps around a host operation.
//
// A kind is built from the add-in's parameter once the service pointer is known. Its hooks run in
// this order: Ready() (false: an allocation failed, the host is not called), BeforeCall(),
// HostArgs() (the host's arguments, as a tuple), AfterCall() (whatever the HRESULT), and
// Finish(hostSucceeded, flag) (false makes the service fail). Its destructor frees what the add-in
// still owns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/unique.h"
#include "probe-addin/interfaces.h"
#include "probe-addin/records.h"

namespace cv::marshal {

struct ArgBase {
    ArgBase() = default;
    ArgBase(const ArgBase&) = delete;
    ArgBase& operator=(const ArgBase&) = delete;

    bool Ready() const { return true; }
    void BeforeCall() {}
    void AfterCall() {}
    bool Finish(bool /*hostSucceeded*/, LONG /*flag*/) { return true; }
};

// long: a 32-bit integer in.
struct Long : ArgBase {
    using Param = std::int32_t;
    LONG value;
    explicit Long(Param v) : value(v) {}
    std::tuple<LONG> HostArgs() { return {value}; }
};

// A 32-bit argument that may carry a pointer (pointer-sized off Win32).
struct PointerSized : ArgBase {
    using Param = std::intptr_t;
    LONG_PTR value;
    explicit PointerSized(Param v) : value(static_cast<LONG_PTR>(v)) {}
    std::tuple<LONG_PTR> HostArgs() { return {value}; }
};

// bool in: 1 for true, 0 for false.
struct BoolIn : ArgBase {
    using Param = bool;
    LONG value;
    explicit BoolIn(Param v) : value(v ? 1 : 0) {}
    std::tuple<LONG> HostArgs() { return {value}; }
};

// long in/out: passed by address of a local, written back whatever the HRESULT.
struct LongInOut : ArgBase {
    using Param = std::int32_t&;
    Param target;
    LONG local;
    explicit LongInOut(Param t) : target(t), local(t) {}
    std::tuple<LONG*> HostArgs() { return {&local}; }
    void AfterCall() { target = local; }
};

// bool out: true when the host writes 1 (or, for the non-zero form, anything but 0).
template <bool AnyNonZero>
struct BoolOutKind : ArgBase {
    using Param = bool&;
    Param target;
    LONG local = 0;
    explicit BoolOutKind(Param t) : target(t) {}
    std::tuple<LONG*> HostArgs() { return {&local}; }
    void AfterCall() { target = AnyNonZero ? local != 0 : local == 1; }
};
using BoolOut = BoolOutKind<false>;
using BoolOutNonZero = BoolOutKind<true>;

// text: a new BSTR that belongs to the host once passed.
struct Text : ArgBase {
    using Param = std::u16string_view;
    platform::unique_bstr bstr;
    explicit Text(Param t) : bstr(platform::MakeBstr(t)) {}
    bool Ready() const { return static_cast<bool>(bstr); }
    std::tuple<BSTR> HostArgs() { return {bstr.release()}; }
};

// text out (=1): copied into the caller's string only when the host succeeded with flag exactly 1;
// the host's BSTR is freed in every case.
struct TextOut : ArgBase {
    using Param = std::u16string&;
    Param target;
    platform::unique_bstr received;
    explicit TextOut(Param t) : target(t) {}
    std::tuple<BSTR*> HostArgs() { return {received.put()}; }
    bool Finish(bool hostSucceeded, LONG flag) {
        if (hostSucceeded && flag == 1) target = platform::BstrText(received.get());
        return true;
    }
};

// The out text of GetInstanceName and IcvProbeSystem2 op 10: emptied before the call; after a
// successful HRESULT the host's text whatever the flag, else the fallback (if any).
struct NameOut : ArgBase {
    struct Param {
        std::u16string& target;
        const std::u16string* fallback;
    };
    Param param;
    platform::unique_bstr received;
    explicit NameOut(Param p) : param(p) {}
    void BeforeCall() { param.target.clear(); }
    std::tuple<BSTR*> HostArgs() { return {received.put()}; }
    bool Finish(bool hostSucceeded, LONG) {
        if (!hostSucceeded) return true;
        if (received)
            param.target = platform::BstrText(received.get());
        else if (param.fallback)
            param.target = *param.fallback;
        return true;
    }
};

// Conversions of host records into the add-in's, and the freeing of what the host allocated.
Record26 FromWire(const Record26Wire& wire);
Record39 FromWire(const Record39Wire& wire);
Record48 FromWire(const Record48Wire& wire);
LabelRecord FromWire(const LabelRecordWire& wire);
void FreeWire(Record26Wire& wire);
void FreeWire(Record39Wire& wire);
void FreeWire(Record48Wire& wire);
void FreeWire(LabelRecordWire& wire);

// A label record in the add-in's own allocation (strings and pairs), for the host to read.
// False when an allocation failed; whatever was allocated is freed by FreeWire.
bool ToWire(const LabelRecord& record, LabelRecordWire& wire);

// record list out: a count and an array the host allocates. Replace clears the caller's list
// before the call; otherwise records are appended. Fails when the flag is 0, the HRESULT negative
// or the array null. The array and every record's strings and pairs are freed in every case.
template <class Wire, bool Replace>
struct RecordsOut : ArgBase {
    using Record = decltype(FromWire(std::declval<const Wire&>()));
    using Param = std::vector<Record>&;
    Param target;
    LONG count = 0;
    Wire* records = nullptr;
    explicit RecordsOut(Param t) : target(t) {}
    ~RecordsOut() {
        if (!records) return;
        for (LONG i = 0; i < count; ++i)
            FreeWire(records[i]);
        CoTaskMemFree(records);
    }
    void BeforeCall() {
        if (Replace) target.clear();
    }
    std::tuple<LONG*, Wire**> HostArgs() { return {&count, &records}; }
    void AfterCall() {
        if (count < 0) count = 0;
    }
    bool Finish(bool hostSucceeded, LONG flag) {
        if (!hostSucceeded || flag == 0 || !records) return false;
        target.reserve(target.size() + static_cast<std::size_t>(count));
        for (LONG i = 0; i < count; ++i)
            target.push_back(FromWire(records[i]));
        return true;
    }
};
using Records26 = RecordsOut<Record26Wire, true>;
using Records39 = RecordsOut<Record39Wire, true>;
using Records48 = RecordsOut<Record48Wire, false>;
using LabelRecords = RecordsOut<LabelRecordWire, false>;

// One LabelRecord by value; the add-in allocates and frees its strings and pairs.
struct LabelRecordIn : ArgBase {
    using Param = const LabelRecord&;
    LabelRecordWire wire{};
    bool ready;
    explicit LabelRecordIn(Param record) : ready(ToWire(record, wire)) {}
    ~LabelRecordIn() { FreeWire(wire); }
    bool Ready() const { return ready; }
    std::tuple<LabelRecordWire> HostArgs() { return {wire}; }
};

// A count and an array of LabelRecords, all allocated and freed by the add-in.
struct LabelRecordsIn : ArgBase {
    using Param = const std::vector<LabelRecord>&;
    LONG count = 0;
    platform::unique_cotaskmem_ptr<LabelRecordWire> array;
    bool ready = true;
    explicit LabelRecordsIn(Param records);
    ~LabelRecordsIn();
    bool Ready() const { return ready; }
    std::tuple<LONG, LabelRecordWire*> HostArgs() { return {count, array.get()}; }
};

template <class Iface, class HostArgs>
struct HostMethodOf;
template <class Iface, class... A>
struct HostMethodOf<Iface, std::tuple<A...>> {
    using type = HRESULT (STDMETHODCALLTYPE Iface::*)(LONG*, A...);
};

// The common steps of every host service (the connection checks are the caller's): flag and out
// texts start at 0 and null, string arguments become BSTRs the host owns, in/out integers and out
// booleans are written back whatever the HRESULT, a negative HRESULT fails, and the result is the
// flag being non-zero.
template <class Iface, auto Method, class... Kinds>
bool CallHost(Iface* service, typename Kinds::Param... params) {
    using HostArgs = decltype(std::tuple_cat(std::declval<Kinds&>().HostArgs()...));
    static_assert(std::is_same_v<decltype(Method), typename HostMethodOf<Iface, HostArgs>::type>,
                  "argument kinds must match the host operation's parameters exactly");
    if (!service) return false;

    std::tuple<Kinds...> args{params...};
    const bool ready = std::apply([](auto&... arg) { return (arg.Ready() && ... && true); }, args);
    if (!ready) return false;
    std::apply([](auto&... arg) { (arg.BeforeCall(), ...); }, args);

    LONG flag = 0;
    const HRESULT hr = std::apply(
        [&](auto&... arg) {
            return std::apply([&](auto... host) { return (service->*Method)(&flag, host...); },
                              std::tuple_cat(arg.HostArgs()...));
        },
        args);
    std::apply([](auto&... arg) { (arg.AfterCall(), ...); }, args);

    const bool succeeded = SUCCEEDED(hr);
    const bool kept = std::apply(
        [&](auto&... arg) { return (static_cast<int>(arg.Finish(succeeded, flag)) & ... & 1); },
        args);
    return succeeded && flag != 0 && kept != 0;
}

}  // namespace cv::marshal
