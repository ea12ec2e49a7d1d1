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

// The host's services. pSuccess is set non-zero by the host for success. Operations the add-in of
// this system does not use carry neutral names after their slot number.
struct IcvProbeSystem : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Op1(LONG* pSuccess, LONG* a) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInstanceName(LONG* pSuccess, BSTR name, BSTR* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddMenuItem(LONG* pSuccess, BSTR caption, LONG* menu) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReportMessage(LONG* pSuccess, LONG kind, LONG code,
                                                    BSTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op5(LONG* pSuccess, LONG* a, BSTR b, LONG c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op6(LONG* pSuccess, BSTR a) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op7(LONG* pSuccess, LONG a, BSTR b, LONG c, LONG d) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op8(LONG* pSuccess, LONG* a, BSTR b, LONG c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op9(LONG* pSuccess, LONG* a) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op10(LONG* pSuccess, LONG a) = 0;
    virtual HRESULT STDMETHODCALLTYPE StoreString(LONG* pSuccess, BSTR name, BSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op12(LONG* pSuccess, BSTR a, LONG b) = 0;
    virtual HRESULT STDMETHODCALLTYPE StoreLong(LONG* pSuccess, BSTR name, LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op14(LONG* pSuccess, BSTR a, LONG b, LONG c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op15(LONG* pSuccess, BSTR a, LONG b, LONG c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op16(LONG* pSuccess, BSTR a, LONG b) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadString(LONG* pSuccess, BSTR name, BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op18(LONG* pSuccess, BSTR a, LONG* b) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadLong(LONG* pSuccess, BSTR name, LONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op20(LONG* pSuccess, BSTR a, LONG b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op21(LONG* pSuccess, BSTR a, LONG b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op22(LONG* pSuccess, BSTR a, LONG* b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op23(LONG* pSuccess, BSTR a) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecuteCommand(LONG* pSuccess, BSTR command,
                                                     BSTR argument) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSystemString(LONG* pSuccess, BSTR name, BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op26(LONG* pSuccess, LONG* count, Record26Wire** records) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op27(LONG* pSuccess, LONG a) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op28(LONG* pSuccess, LONG a) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op29(LONG* pSuccess, LONG a, BSTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op30(LONG* pSuccess, LONG a, BSTR b, BSTR c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op31(LONG* pSuccess, LONG a, BSTR b, BSTR* c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op32(LONG* pSuccess, LONG a, LONG* b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op33(LONG* pSuccess, LONG a, BSTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetModuleString(LONG* pSuccess, LONG module, BSTR name,
                                                      BSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op35(LONG* pSuccess, LONG a, BSTR b, BSTR* c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op36(LONG* pSuccess, LONG a, LONG* b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op37(LONG* pSuccess, LONG a, LONG* b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op38(LONG* pSuccess, LONG a) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op39(LONG* pSuccess, LONG a, LONG* count,
                                           Record39Wire** records) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op40(LONG* pSuccess, LONG a, LONG b, LONG* c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op41(LONG* pSuccess, LONG a, LONG b, LONG* c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op42(LONG* pSuccess, LONG a, LONG b, LONG* c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op43(LONG* pSuccess, LONG a, LONG b, LONG* c, LONG* d) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op44(LONG* pSuccess, LONG a, LONG b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op45(LONG* pSuccess, LONG a, LONG b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op46(LONG* pSuccess, LONG a, LONG b, BSTR c, BSTR d, BSTR e,
                                           BSTR f) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op47(LONG* pSuccess, LONG a, LONG b, LONG c, BSTR d) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op48(LONG* pSuccess, LONG a, LONG* count,
                                           Record48Wire** records) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op49(LONG* pSuccess, LONG a, BSTR b, BSTR c, LONG* d) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op50(LONG* pSuccess, LONG a, LONG b) = 0;
    // The record is passed by value (five 32-bit fields on the stack); its strings and pairs stay
    // the caller's.
    virtual HRESULT STDMETHODCALLTYPE Op51(LONG* pSuccess, LONG a, LONG b, LabelRecordWire record,
                                           LONG* c) = 0;
    // The records, their strings and pairs stay the caller's.
    virtual HRESULT STDMETHODCALLTYPE Op52(LONG* pSuccess, LONG a, LONG b, LONG count,
                                           LabelRecordWire* records) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op53(LONG* pSuccess, LONG a, LONG b, LONG c) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetModuleLabels(LONG* pSuccess, LONG module, LONG selector,
                                                      LONG* count, LabelRecordWire** records) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op55(LONG* pSuccess, LONG a, LONG b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op56(LONG* pSuccess, LONG a, LONG b, LONG c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op57(LONG* pSuccess, LONG a, LONG b, LONG c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op58(LONG* pSuccess, LONG a, LONG b, LONG* c, LONG d) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op59(LONG* pSuccess, LONG a, BSTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op60(LONG* pSuccess, LONG a, LONG b, LONG c) = 0;
    // The last argument is 32 bits on Win32; it may carry a pointer (see the add-in's second form).
    virtual HRESULT STDMETHODCALLTYPE Op61(LONG* pSuccess, LONG a, LONG b, LONG* c, LONG_PTR d) = 0;
};

struct IcvProbeSystem2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Op1(LONG* pSuccess, LONG a, LONG b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op2(LONG* pSuccess, LONG* count, Record26Wire** records) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op3(LONG* pSuccess, LONG a) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op4(LONG* pSuccess, LONG a) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op5(LONG* pSuccess, LONG a, BSTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op6(LONG* pSuccess, LONG a, BSTR b, BSTR c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op7(LONG* pSuccess, LONG a, BSTR b, BSTR* c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op8(LONG* pSuccess, LONG a, LONG* b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op9(LONG* pSuccess) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op10(LONG* pSuccess, BSTR* a) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op11(LONG* pSuccess, LONG* a) = 0;
    virtual HRESULT STDMETHODCALLTYPE Op12(LONG* pSuccess, BSTR a, BSTR b, LONG* c) = 0;
};
