/*
 * Implements the connection object the host creates. CcvProbeSystemConnection keeps the reference
 * count, the add-in pointer and the IcvProbeSystem service in a separately allocated
 * ConnectionState, passes the host's IcvProbeAddIn calls on to the add-in, and takes over the BSTR
 * arguments it is given. CcvProbeSystemConnection2 adds IcvProbeAddIn2 and keeps the
 * IcvProbeSystem2 service in ConnectionState2; only it can start. Connect or ConnectAndRestore
 * queries the host's services, creates the add-in through CreateProbeAddIn, and then calls the
 * add-in's Connect or RestoreState. Disconnect and the destructors destroy the add-in before they
 * release the services.
 */
#include "probe-addin/system_connection.h"

#include <string>
#include <utility>

#include "platform/unique.h"
#include "probe-addin/module_globals.h"

using cv::ComEntry;
using platform::BstrText;

namespace {

// This is the connection's own property, which GetProperty answers with "true" without asking the
// add-in.
constexpr char16_t kUseNewMemAlloc[] = u"ProbeSystemConnectionUseNewMemAlloc";

template <class Iface>
Iface* QueryHost(IUnknown* host, REFIID iid) {
    void* service = nullptr;
    // A null host or a failed query yields null. On success the caller holds the reference the
    // query added, and ReleaseSystem or ReleaseServices gives it back.
    if (!host || FAILED(host->QueryInterface(iid, &service))) return nullptr;
    return static_cast<Iface*>(service);
}

}  // namespace

// ---- CcvProbeSystemConnection ----

CcvProbeSystemConnection::CcvProbeSystemConnection()
    : state_(new ConnectionState{0, nullptr, nullptr}) {
    // Each connection counts in ObjectCount until its destructor, which keeps the library loaded.
    InterlockedIncrement(&ObjectCount);
}

CcvProbeSystemConnection::~CcvProbeSystemConnection() {
    // The derived destructor has already run both steps by this point, and each helper finds null
    // and does nothing. The calls remain for a connection whose start never went through
    // Disconnect.
    DestroyAddIn();
    ReleaseSystem();  // also when Disconnect never came
    delete state_;
    InterlockedDecrement(&ObjectCount);
}

void CcvProbeSystemConnection::DestroyAddIn() {
    // The pointer is cleared before Destroy runs, so a later Disconnect or destructor call finds
    // nothing left to destroy.
    if (CcvProbeAddInBase2* addIn = std::exchange(state_->addIn, nullptr)) addIn->Destroy();
}

void CcvProbeSystemConnection::ReleaseSystem() {
    if (IcvProbeSystem* system = std::exchange(state_->system, nullptr)) system->Release();
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::QueryInterface(REFIID riid, void** ppv) {
    return ComEntry([&] {
        if (!ppv) return E_POINTER;
        if (platform::SameGuid(riid, IID_IUnknown) || platform::SameGuid(riid, IID_IcvProbeAddIn)) {
            *ppv = static_cast<IcvProbeAddIn*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    });
}

ULONG STDMETHODCALLTYPE CcvProbeSystemConnection::AddRef() {
    platform::ModuleStateGuard guard(ThisModuleState());
    return static_cast<ULONG>(InterlockedIncrement(&state_->refCount));
}

ULONG STDMETHODCALLTYPE CcvProbeSystemConnection::Release() {
    platform::ModuleStateGuard guard(ThisModuleState());
    const LONG count = InterlockedDecrement(&state_->refCount);
    // When the count reaches 0, the destructor chain destroys the add-in and releases the host
    // services.
    if (count <= 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

// The base class alone never obtains the host's services; CcvProbeSystemConnection2 does.
HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::Connect(LONG* pSuccess, IUnknown*, LONG) {
    return ComEntry([&] {
        if (!pSuccess) return E_POINTER;
        *pSuccess = 0;
        return E_FAIL;
    });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::ConnectAndRestore(LONG* pSuccess, IUnknown*) {
    return ComEntry([&] {
        if (!pSuccess) return E_POINTER;
        *pSuccess = 0;
        return E_FAIL;
    });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::Disconnect() {
    return ComEntry([&] {
        DestroyAddIn();
        ReleaseSystem();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::Activate(LONG active) {
    // Only 1 counts as active. For example, a host value of 2 is passed on as false, not true.
    return Forward([&](CcvProbeAddInBase2& addIn) { addIn.Activate(active == 1); });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::OnMenuCommand(LONG menu) {
    return Forward([&](CcvProbeAddInBase2& addIn) { addIn.OnMenuCommand(menu); });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::SetInstanceName(BSTR name) {
    // The BSTR is taken over before Forward, so it is freed on every return path, including
    // failures.
    platform::unique_bstr owned(name);  // the host's BSTR is the connection's to free
    return Forward([&](CcvProbeAddInBase2& addIn) { addIn.SetInstanceName(BstrText(name)); });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::QueryOption(LONG* pSuccess, LONG value) {
    return ForwardWithFlag(pSuccess,
                           [&](CcvProbeAddInBase2& addIn) { return addIn.QueryOption(value); });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::QueryOption2(LONG* pSuccess, LONG value) {
    return ForwardWithFlag(pSuccess,
                           [&](CcvProbeAddInBase2& addIn) { return addIn.QueryOption2(value); });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::AttachModule(LONG* pSuccess, LONG module) {
    return ForwardWithFlag(pSuccess,
                           [&](CcvProbeAddInBase2& addIn) { return addIn.AttachModule(module); });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::DetachModule(LONG module) {
    return Forward([&](CcvProbeAddInBase2& addIn) { addIn.DetachModule(module); });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::NotifyValue(LONG value) {
    return Forward([&](CcvProbeAddInBase2& addIn) { addIn.NotifyValue(value); });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::SetSetup(LONG* pSuccess, BSTR setup) {
    platform::unique_bstr owned(setup);
    return ForwardWithFlag(
        pSuccess, [&](CcvProbeAddInBase2& addIn) { return addIn.SetSetup(BstrText(setup)); });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::SetProperty(LONG* pSuccess, BSTR name,
                                                                BSTR value) {
    // Both strings are taken over before the forward, so each is freed however the call ends.
    platform::unique_bstr ownedName(name), ownedValue(value);
    return ForwardWithFlag(pSuccess, [&](CcvProbeAddInBase2& addIn) {
        return addIn.SetProperty(BstrText(name), BstrText(value));
    });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::GetProperty(LONG* pSuccess, BSTR name,
                                                                BSTR* value) {
    // The BSTR is taken over outside ComEntry, so it is freed even when a pointer check fails or
    // an exception is caught.
    platform::unique_bstr owned(name);
    return ComEntry([&] {
        // The name is copied before the checks, and a missing pSuccess or value returns E_POINTER
        // without writing either one.
        const std::u16string nameText = BstrText(name);
        if (!pSuccess || !value) return E_POINTER;
        *pSuccess = 0;
        std::u16string valueText;
        bool found;
        if (nameText == kUseNewMemAlloc) {
            // The connection's own property, answered in every state.
            valueText = u"true";
            found = true;
        } else {
            // For any other name, a connection with no add-in returns cv::kNotConnected with
            // pSuccess left at 0.
            if (!AddIn()) return cv::kNotConnected;
            found = AddIn()->GetProperty(nameText, valueText);
        }
        // An unknown name is not an error: the result is S_OK, pSuccess is 0 and *value is left
        // unwritten.
        if (!found) return S_OK;
        BSTR result = platform::AllocBstr(valueText);
        // If allocation fails, *value is untouched and pSuccess stays 0.
        if (!result) return E_OUTOFMEMORY;
        *value = result;  // the host owns it now
        *pSuccess = 1;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection::SaveState(LONG* pSuccess) {
    return ForwardWithFlag(pSuccess, [](CcvProbeAddInBase2& addIn) { return addIn.SaveState(); });
}

// ---- CcvProbeSystemConnection2 ----

CcvProbeSystemConnection2::CcvProbeSystemConnection2()
    : state2_(new ConnectionState2{nullptr, nullptr}) {}

CcvProbeSystemConnection2::~CcvProbeSystemConnection2() {
    // The add-in may still call IcvProbeSystem2 while it is destroyed, so the interface is
    // released only after that, and ConnectionState2 with it.
    DestroyAddIn();
    // ReleaseServices releases the IcvProbeSystem reference as well, so the base destructor that
    // follows finds both of its pointers null.
    ReleaseServices();
    delete state2_;
    state2_ = nullptr;
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection2::QueryInterface(REFIID riid, void** ppv) {
    return ComEntry([&] {
        if (!ppv) return E_POINTER;
        // Only IcvProbeAddIn2 is answered here. IUnknown and IcvProbeAddIn go to the base, which
        // returns the IcvProbeAddIn pointer for both.
        if (platform::SameGuid(riid, IID_IcvProbeAddIn2)) {
            *ppv = static_cast<IcvProbeAddIn2*>(this);
            AddRef();
            return S_OK;
        }
        return CcvProbeSystemConnection::QueryInterface(riid, ppv);
    });
}

bool CcvProbeSystemConnection2::Started() const {
    // Only CreateAddIn sets started_, and no code here clears it, so even after Disconnect a
    // second start is refused. The pointer checks cover a service held without a created add-in.
    return started_ || state_->addIn || state_->system || state2_->system2;
}

bool CcvProbeSystemConnection2::CreateAddIn() {
    CcvProbeAddInBase2* addIn = nullptr;
    try {
        // CreateProbeAddIn receives this connection. An out-of-memory exception becomes a false
        // result, and any other exception reaches the caller's ComEntry.
        addIn = CreateProbeAddIn(this);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!addIn) return false;
    // Both states point to the same add-in, but only DestroyAddIn, through state_, destroys it.
    // ReleaseServices merely clears state2_'s copy.
    state_->addIn = addIn;
    state2_->addIn = addIn;
    started_ = true;
    return true;
}

void CcvProbeSystemConnection2::ReleaseServices() {
    // Callers destroy the add-in first, or never created one, so this pointer is dropped without
    // calling Destroy.
    state2_->addIn = nullptr;
    ReleaseSystem();
    if (IcvProbeSystem2* system2 = std::exchange(state2_->system2, nullptr)) system2->Release();
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection2::Connect(LONG* pSuccess, IUnknown* host,
                                                             LONG module) {
    return ComEntry([&] {
        if (!pSuccess) return E_POINTER;
        *pSuccess = 0;
        if (Started()) return E_UNEXPECTED;  // one start per connection
        // IcvProbeSystem2 is optional and may stay null, while IcvProbeSystem is required.
        state2_->system2 = QueryHost<IcvProbeSystem2>(host, IID_IcvProbeSystem2);
        state_->system = QueryHost<IcvProbeSystem>(host, IID_IcvProbeSystem);
        if (!state_->system) {
            // This also releases an IcvProbeSystem2 reference obtained just before, so a failed
            // start holds nothing and leaves started_ unchanged.
            ReleaseServices();
            return E_FAIL;
        }
        if (!CreateAddIn()) {
            ReleaseServices();
            return E_OUTOFMEMORY;
        }
        *pSuccess = cv::AsFlag(state_->addIn->Connect(module));
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection2::ConnectAndRestore(LONG* pSuccess,
                                                                       IUnknown* host) {
    return ComEntry([&] {
        if (!pSuccess) return E_POINTER;
        *pSuccess = 0;
        if (Started()) return E_UNEXPECTED;
        // Unlike Connect, IcvProbeSystem is queried first, so when it is missing nothing is held
        // and no release is needed.
        state_->system = QueryHost<IcvProbeSystem>(host, IID_IcvProbeSystem);
        if (!state_->system) return E_FAIL;
        state2_->system2 = QueryHost<IcvProbeSystem2>(host, IID_IcvProbeSystem2);
        if (!CreateAddIn()) {
            ReleaseServices();
            return E_OUTOFMEMORY;
        }
        *pSuccess = cv::AsFlag(state_->addIn->RestoreState());
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection2::Disconnect() {
    return ComEntry([&] {
        // This follows the destructor's order: the add-in is destroyed while the services it may
        // call are still held.
        DestroyAddIn();
        ReleaseServices();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection2::NotifyValue2(LONG value) {
    // IcvProbeAddIn2 notifications reach the add-in through the same Forward path as the
    // IcvProbeAddIn calls.
    return Forward([&](CcvProbeAddInBase2& addIn) { addIn.NotifyValue2(value); });
}

HRESULT STDMETHODCALLTYPE CcvProbeSystemConnection2::NotifyEvent() {
    return Forward([](CcvProbeAddInBase2& addIn) { addIn.NotifyEvent(); });
}
