// The library's COM exports.
#include <new>

#include "probe-addin/addin_entry.h"
#include "probe-addin/module/factory.h"
#include "probe-addin/module_globals.h"

using cv::ComEntry;

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return ComEntry([&] {
        if (!platform::SameGuid(rclsid, ProbeAddInClassId)) return CLASS_E_CLASSNOTAVAILABLE;
        if (!ppv) return E_POINTER;
        auto* factory = new (std::nothrow) CFactory;
        if (!factory) return E_OUTOFMEMORY;
        // After a failed query the Release destroys the factory again.
        factory->AddRef();
        const HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    });
}

STDAPI DllCanUnloadNow() {
    platform::ModuleStateGuard guard(ThisModuleState());
    return ObjectCount > 0 ? S_FALSE : S_OK;
}

// The library does not register itself: the host's installer does.
STDAPI DllRegisterServer() {
    platform::ModuleStateGuard guard(ThisModuleState());
    return E_FAIL;
}

STDAPI DllUnregisterServer() {
    platform::ModuleStateGuard guard(ThisModuleState());
    return E_FAIL;
}
