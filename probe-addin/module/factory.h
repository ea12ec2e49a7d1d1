// The class factory of the add-in library: creates one CcvProbeSystemConnection2 per
// CreateInstance.
#pragma once

#include "platform/com.h"

class CFactory : public IClassFactory {
public:
    // Raises ObjectCount; the reference count starts at 0.
    CFactory();
    virtual ~CFactory();  // frees the counter, lowers ObjectCount
    CFactory(const CFactory&) = delete;
    CFactory& operator=(const CFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    // Destroys the factory when the count reaches 0 (or less).
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    LONG* refCount_;  // separately allocated, interlocked only
};
