// The host-facing interfaces the connection implements (IcvProbeAddIn, IcvProbeAddIn2) and the
// host's service interfaces (IcvProbeSystem, IcvProbeSystem2). Slot order and parameter shapes are
// the binary contract with the host: never reorder, insert or retype a method.
//
// Ownership across these interfaces:
// - A plain BSTR parameter belongs to the receiver, which frees it.
// - An out BSTR (BSTR*) and an out array belong to the caller once returned; the host allocates
//   arrays with CoTaskMemAlloc and strings with SysAllocString*, the add-in frees them.
// - Strings inside records the add-in sends (ops 51 and 52) stay the add-in's.
// Booleans are 32-bit: the add-in writes 1 or 0.
#pragma once

#include "platform/com.h"

// A host operation's parameter list and argument list, the success flag first.
#define CV_HOST_PARAMS(...) LONG* pSuccess __VA_OPT__(, ) __VA_ARGS__
#define CV_HOST_ARGS(...) pSuccess __VA_OPT__(, ) __VA_ARGS__
#define CV_DECLARE_HOST_METHOD(slot, name, params, args) \
    virtual HRESULT STDMETHODCALLTYPE name(CV_HOST_PARAMS params) = 0;

// {E6F64157-507A-40CF-9A31-CAC244096F97}
inline constexpr IID IID_IcvProbeAddIn = {
    0xE6F64157, 0x507A, 0x40CF, {0x9A, 0x31, 0xCA, 0xC2, 0x44, 0x09, 0x6F, 0x97}};
// {09B25B7F-9120-42D2-961F-1A0E1F4A446C}
inline constexpr IID IID_IcvProbeAddIn2 = {
    0x09B25B7F, 0x9120, 0x42D2, {0x96, 0x1F, 0x1A, 0x0E, 0x1F, 0x4A, 0x44, 0x6C}};
// {869EB486-20AA-4E06-A0F5-FF3ACD4D6A35}
inline constexpr IID IID_IcvProbeSystem = {
    0x869EB486, 0x20AA, 0x4E06, {0xA0, 0xF5, 0xFF, 0x3A, 0xCD, 0x4D, 0x6A, 0x35}};
// {E6F19FBB-E1E1-4FA1-A9E3-E81AA48F833B}
inline constexpr IID IID_IcvProbeSystem2 = {
    0xE6F19FBB, 0xE1E1, 0x4FA1, {0xA9, 0xE3, 0xE8, 0x1A, 0xA4, 0x8F, 0x83, 0x3B}};

// A label as the host reports it: five 32-bit fields on Win32.
struct LabelRecordWire {
    BSTR name;
    BSTR text;
    LONG pairCount;
    LONG* pairs;  // pairCount pairs, each two consecutive LONGs (first, second)
    LONG value;
};

// Records of the list services 26 (and IcvProbeSystem2 op 2), 39 and 48.
struct Record26Wire {
    BSTR first;
    BSTR second;
    LONG value;
    LONG flag;  // boolean, true when 1
};
struct Record39Wire {
    LONG a;
    LONG b;
    LONG c;
    LONG d;
    LONG flag;  // boolean, true when 1
    BSTR text;
};
struct Record48Wire {
    BSTR text;
    LONG value;
};

// Implemented by the system connection. Every method returns an HRESULT; pSuccess receives 1 or 0.
struct IcvProbeAddIn : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Connect(LONG* pSuccess, IUnknown* host, LONG module) = 0;
    virtual HRESULT STDMETHODCALLTYPE Activate(LONG active) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMenuCommand(LONG menu) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInstanceName(BSTR name) = 0;  // frees name
    virtual HRESULT STDMETHODCALLTYPE QueryOption(LONG* pSuccess, LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryOption2(LONG* pSuccess, LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE AttachModule(LONG* pSuccess, LONG module) = 0;
    virtual HRESULT STDMETHODCALLTYPE DetachModule(LONG module) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyValue(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSetup(LONG* pSuccess, BSTR setup) = 0;  // frees setup
    // Frees name and value.
    virtual HRESULT STDMETHODCALLTYPE SetProperty(LONG* pSuccess, BSTR name, BSTR value) = 0;
    // Frees name; on success stores a new BSTR in *value that the caller frees.
    virtual HRESULT STDMETHODCALLTYPE GetProperty(LONG* pSuccess, BSTR name, BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveState(LONG* pSuccess) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConnectAndRestore(LONG* pSuccess, IUnknown* host) = 0;
};

struct IcvProbeAddIn2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE NotifyValue2(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyEvent() = 0;
};

// The host's services, one row per operation in slot order: slot number (after IUnknown's three),
// name, parameters after the success flag, and their names. Every operation takes first a LONG*
// that the host sets non-zero for success. Operations the add-in of this system does not use carry
// neutral names after their slot number. The rows declare the interfaces below; a host can
// implement them from the same rows.
//
// Op51 takes its record by value (five 32-bit fields on the stack on Win32); the records of Op51
// and Op52, their strings and pairs stay the add-in's. Op61's last argument is 32 bits on Win32 and
// may carry a pointer (see the add-in's second form of op 61).
// clang-format off
#define CV_ICVPROBESYSTEM_METHODS(X) \
    X(1, Op1, (LONG* a), (a)) \
    X(2, GetInstanceName, (BSTR name, BSTR* result), (name, result)) \
    X(3, AddMenuItem, (BSTR caption, LONG* menu), (caption, menu)) \
    X(4, ReportMessage, (LONG kind, LONG code, BSTR text), (kind, code, text)) \
    X(5, Op5, (LONG* a, BSTR b, LONG c), (a, b, c)) \
    X(6, Op6, (BSTR a), (a)) \
    X(7, Op7, (LONG a, BSTR b, LONG c, LONG d), (a, b, c, d)) \
    X(8, Op8, (LONG* a, BSTR b, LONG c), (a, b, c)) \
    X(9, Op9, (LONG* a), (a)) \
    X(10, Op10, (LONG a), (a)) \
    X(11, StoreString, (BSTR name, BSTR value), (name, value)) \
    X(12, Op12, (BSTR a, LONG b), (a, b)) \
    X(13, StoreLong, (BSTR name, LONG value), (name, value)) \
    X(14, Op14, (BSTR a, LONG b, LONG c), (a, b, c)) \
    X(15, Op15, (BSTR a, LONG b, LONG c), (a, b, c)) \
    X(16, Op16, (BSTR a, LONG b), (a, b)) \
    X(17, LoadString, (BSTR name, BSTR* value), (name, value)) \
    X(18, Op18, (BSTR a, LONG* b), (a, b)) \
    X(19, LoadLong, (BSTR name, LONG* value), (name, value)) \
    X(20, Op20, (BSTR a, LONG b), (a, b)) \
    X(21, Op21, (BSTR a, LONG b), (a, b)) \
    X(22, Op22, (BSTR a, LONG* b), (a, b)) \
    X(23, Op23, (BSTR a), (a)) \
    X(24, ExecuteCommand, (BSTR command, BSTR argument), (command, argument)) \
    X(25, GetSystemString, (BSTR name, BSTR* value), (name, value)) \
    X(26, Op26, (LONG* count, Record26Wire** records), (count, records)) \
    X(27, Op27, (LONG a), (a)) \
    X(28, Op28, (LONG a), (a)) \
    X(29, Op29, (LONG a, BSTR b), (a, b)) \
    X(30, Op30, (LONG a, BSTR b, BSTR c), (a, b, c)) \
    X(31, Op31, (LONG a, BSTR b, BSTR* c), (a, b, c)) \
    X(32, Op32, (LONG a, LONG* b), (a, b)) \
    X(33, Op33, (LONG a, BSTR b), (a, b)) \
    X(34, SetModuleString, (LONG module, BSTR name, BSTR value), (module, name, value)) \
    X(35, Op35, (LONG a, BSTR b, BSTR* c), (a, b, c)) \
    X(36, Op36, (LONG a, LONG* b), (a, b)) \
    X(37, Op37, (LONG a, LONG* b), (a, b)) \
    X(38, Op38, (LONG a), (a)) \
    X(39, Op39, (LONG a, LONG* count, Record39Wire** records), (a, count, records)) \
    X(40, Op40, (LONG a, LONG b, LONG* c), (a, b, c)) \
    X(41, Op41, (LONG a, LONG b, LONG* c), (a, b, c)) \
    X(42, Op42, (LONG a, LONG b, LONG* c), (a, b, c)) \
    X(43, Op43, (LONG a, LONG b, LONG* c, LONG* d), (a, b, c, d)) \
    X(44, Op44, (LONG a, LONG b), (a, b)) \
    X(45, Op45, (LONG a, LONG b), (a, b)) \
    X(46, Op46, (LONG a, LONG b, BSTR c, BSTR d, BSTR e, BSTR f), (a, b, c, d, e, f)) \
    X(47, Op47, (LONG a, LONG b, LONG c, BSTR d), (a, b, c, d)) \
    X(48, Op48, (LONG a, LONG* count, Record48Wire** records), (a, count, records)) \
    X(49, Op49, (LONG a, BSTR b, BSTR c, LONG* d), (a, b, c, d)) \
    X(50, Op50, (LONG a, LONG b), (a, b)) \
    X(51, Op51, (LONG a, LONG b, LabelRecordWire record, LONG* c), (a, b, record, c)) \
    X(52, Op52, (LONG a, LONG b, LONG count, LabelRecordWire* records), (a, b, count, records)) \
    X(53, Op53, (LONG a, LONG b, LONG c), (a, b, c)) \
    X(54, GetModuleLabels, (LONG module, LONG selector, LONG* count, LabelRecordWire** records), (module, selector, count, records)) \
    X(55, Op55, (LONG a, LONG b), (a, b)) \
    X(56, Op56, (LONG a, LONG b, LONG c), (a, b, c)) \
    X(57, Op57, (LONG a, LONG b, LONG c), (a, b, c)) \
    X(58, Op58, (LONG a, LONG b, LONG* c, LONG d), (a, b, c, d)) \
    X(59, Op59, (LONG a, BSTR b), (a, b)) \
    X(60, Op60, (LONG a, LONG b, LONG c), (a, b, c)) \
    X(61, Op61, (LONG a, LONG b, LONG* c, LONG_PTR d), (a, b, c, d))
// clang-format on

struct IcvProbeSystem : IUnknown {
    CV_ICVPROBESYSTEM_METHODS(CV_DECLARE_HOST_METHOD)
};

// clang-format off
#define CV_ICVPROBESYSTEM2_METHODS(X) \
    X(1, Op1, (LONG a, LONG b), (a, b)) \
    X(2, Op2, (LONG* count, Record26Wire** records), (count, records)) \
    X(3, Op3, (LONG a), (a)) \
    X(4, Op4, (LONG a), (a)) \
    X(5, Op5, (LONG a, BSTR b), (a, b)) \
    X(6, Op6, (LONG a, BSTR b, BSTR c), (a, b, c)) \
    X(7, Op7, (LONG a, BSTR b, BSTR* c), (a, b, c)) \
    X(8, Op8, (LONG a, LONG* b), (a, b)) \
    X(9, Op9, (), ()) \
    X(10, Op10, (BSTR* a), (a)) \
    X(11, Op11, (LONG* a), (a)) \
    X(12, Op12, (BSTR a, BSTR b, LONG* c), (a, b, c))
// clang-format on

struct IcvProbeSystem2 : IUnknown {
    CV_ICVPROBESYSTEM2_METHODS(CV_DECLARE_HOST_METHOD)
};
