// The COM object the host holds: implements IcvProbeAddIn and IcvProbeAddIn2, creates the one
// add-in when the host connects, forwards every call to it and converts BSTRs and booleans.
#pragma once

#include "probe-addin/addin_base.h"
#include "probe-addin/addin_entry.h"
#include "probe-addin/interfaces.h"
#include "probe-addin/module_globals.h"

namespace cv {
// Forwarding calls outside the Connected state: the host broke the protocol.
inline constexpr HRESULT kNotConnected = E_UNEXPECTED;
inline LONG AsFlag(bool value) {
    return value ? 1 : 0;
}
}  // namespace cv

struct ConnectionState {
    LONG refCount;              // interlocked only
    IcvProbeSystem* system;     // one reference held from Connect until Disconnect
    CcvProbeAddInBase2* addIn;  // owned: destroyed through its Destroy, exactly once
};

struct ConnectionState2 {
    IcvProbeSystem2* system2;   // one reference held, or null when the host does not offer it
    CcvProbeAddInBase2* addIn;  // the same add-in as in ConnectionState
};

class CcvProbeSystemConnection : public IcvProbeAddIn {
public:
    CcvProbeSystemConnection();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Connect(LONG* pSuccess, IUnknown* host, LONG module) override;
    HRESULT STDMETHODCALLTYPE Activate(LONG active) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE OnMenuCommand(LONG menu) override;
    HRESULT STDMETHODCALLTYPE SetInstanceName(BSTR name) override;
    HRESULT STDMETHODCALLTYPE QueryOption(LONG* pSuccess, LONG value) override;
    HRESULT STDMETHODCALLTYPE QueryOption2(LONG* pSuccess, LONG value) override;
    HRESULT STDMETHODCALLTYPE AttachModule(LONG* pSuccess, LONG module) override;
    HRESULT STDMETHODCALLTYPE DetachModule(LONG module) override;
    HRESULT STDMETHODCALLTYPE NotifyValue(LONG value) override;
    HRESULT STDMETHODCALLTYPE SetSetup(LONG* pSuccess, BSTR setup) override;
    HRESULT STDMETHODCALLTYPE SetProperty(LONG* pSuccess, BSTR name, BSTR value) override;
    HRESULT STDMETHODCALLTYPE GetProperty(LONG* pSuccess, BSTR name, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE SaveState(LONG* pSuccess) override;
    HRESULT STDMETHODCALLTYPE ConnectAndRestore(LONG* pSuccess, IUnknown* host) override;

    // Destroys the add-in if Disconnect never came, releases what is still held, lowers
    // ObjectCount.
    virtual ~CcvProbeSystemConnection();

    // The host's services for the add-in's calls; null before Connect and after Disconnect.
    IcvProbeSystem* System() const { return state_->system; }
    virtual IcvProbeSystem2* System2() const { return nullptr; }

protected:
    // The add-in, when the connection is in its Connected state.
    CcvProbeAddInBase2* AddIn() const { return state_->addIn; }
    // Destroys the add-in, once: the pointer is cleared first.
    void DestroyAddIn();
    // Releases IcvProbeSystem if it is held.
    void ReleaseSystem();

    // Runs `call` on the add-in inside the COM entry guard; E_UNEXPECTED without an add-in.
    template <class Call>
    HRESULT Forward(Call&& call) {
        return cv::ComEntry([&] {
            if (!AddIn()) return cv::kNotConnected;
            call(*AddIn());
            return S_OK;
        });
    }
    // The same for operations with an out flag, which receives the add-in's answer (1 or 0) and is
    // 0 when the add-in is not asked; E_POINTER for a null flag.
    template <class Call>
    HRESULT ForwardWithFlag(LONG* pSuccess, Call&& call) {
        return cv::ComEntry([&] {
            if (!pSuccess) return E_POINTER;
            *pSuccess = 0;
            if (!AddIn()) return cv::kNotConnected;
            *pSuccess = cv::AsFlag(call(*AddIn()));
            return S_OK;
        });
    }

    ConnectionState* state_;
};

class CcvProbeSystemConnection2 : public CcvProbeSystemConnection, public IcvProbeAddIn2 {
public:
    CcvProbeSystemConnection2();
    ~CcvProbeSystemConnection2() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return CcvProbeSystemConnection::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CcvProbeSystemConnection::Release(); }

    HRESULT STDMETHODCALLTYPE Connect(LONG* pSuccess, IUnknown* host, LONG module) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectAndRestore(LONG* pSuccess, IUnknown* host) override;

    HRESULT STDMETHODCALLTYPE NotifyValue2(LONG value) override;
    HRESULT STDMETHODCALLTYPE NotifyEvent() override;

    IcvProbeSystem2* System2() const override { return state2_->system2; }

private:
    // The shared part of Connect and ConnectAndRestore once both queries were made: creates the
    // add-in. False (with nothing held) when it could not be created.
    bool CreateAddIn();
    // Releases both service interfaces and forgets the add-in (destroyed or never created).
    void ReleaseServices();
    // The connection was started once already.
    bool Started() const;

    ConnectionState2* state2_;
    bool started_ = false;
};
