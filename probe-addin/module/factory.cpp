/*
 * Implements the library's class factory. QueryInterface hands out the factory as IUnknown or
 * IClassFactory. CreateInstance builds a CcvProbeSystemConnection2 and queries it for the
 * requested interface. LockServer raises or lowers ObjectCount. Each factory counts in ObjectCount
 * from construction to destruction, and its reference counter lives in a separate allocation that
 * is changed only with interlocked calls.
 */
#include "probe-addin/module/factory.h"

#include <new>

#include "probe-addin/module_globals.h"
#include "probe-addin/system_connection.h"

using cv::ComEntry;

CFactory::CFactory() : refCount_(new LONG(0)) {
    InterlockedIncrement(&ObjectCount);
}

CFactory::~CFactory() {
    delete refCount_;
    InterlockedDecrement(&ObjectCount);
}

HRESULT STDMETHODCALLTYPE CFactory::QueryInterface(REFIID riid, void** ppv) {
    return ComEntry([&] {
        if (!ppv) return E_POINTER;
        if (platform::SameGuid(riid, IID_IUnknown) || platform::SameGuid(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    });
}

ULONG STDMETHODCALLTYPE CFactory::AddRef() {
    platform::ModuleStateGuard guard(ThisModuleState());
    return static_cast<ULONG>(InterlockedIncrement(refCount_));
}

ULONG STDMETHODCALLTYPE CFactory::Release() {
    platform::ModuleStateGuard guard(ThisModuleState());
    const LONG count = InterlockedDecrement(refCount_);
    // A factory made with count 0 and given one AddRef and one Release comes back to 0 here and
    // deletes itself.
    if (count <= 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE CFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    return ComEntry([&] {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // *ppv was cleared first, so the caller reads null on this and every later failure.
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* connection = new (std::nothrow) CcvProbeSystemConnection2;
        if (!connection) return E_OUTOFMEMORY;
        // A failed query brings the count back to 0 and destroys the new connection.
        connection->AddRef();
        const HRESULT hr = connection->QueryInterface(riid, ppv);
        connection->Release();
        return hr;
    });
}

HRESULT STDMETHODCALLTYPE CFactory::LockServer(BOOL lock) {
    platform::ModuleStateGuard guard(ThisModuleState());
    // A server lock counts in ObjectCount like a live object, so DllCanUnloadNow returns S_FALSE
    // while any lock, factory or connection remains.
    if (lock)
        InterlockedIncrement(&ObjectCount);
    else
        InterlockedDecrement(&ObjectCount);
    return S_OK;
}
