// The abstract add-in classes. The system connection forwards each host call to one of their
// virtual operations; the add-in reaches the host only through their host services, each of which
// answers false when there is no connection, no service interface, a failing HRESULT or a zero
// success flag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "probe-addin/host_call.h"
#include "probe-addin/host_services.h"
#include "probe-addin/interfaces.h"
#include "probe-addin/records.h"

class CcvProbeSystemConnection;
class CcvProbeAddInBase;

enum InstrumentKind : std::int32_t {
    LogicAnalyzer = 0,
    MSO = 1,
};

// What ties an add-in to its connection; lives exactly as long as the add-in.
struct HostLink {
    CcvProbeAddInBase* owner;
    CcvProbeSystemConnection* connection;  // not owned
    InstrumentKind instrumentKind;         // neither value when the host did not say
};

struct HostLink2 {
    CcvProbeSystemConnection* connection;  // not owned
    std::uint8_t available;                // 1 when the host offered IcvProbeSystem2
};

class CcvProbeAddInBase {
public:
    // Asks the host for "InstrumentType" (and, for an MSO, "GetSystemRootKey").
    explicit CcvProbeAddInBase(CcvProbeSystemConnection* connection);
    virtual ~CcvProbeAddInBase();
    CcvProbeAddInBase(const CcvProbeAddInBase&) = delete;
    CcvProbeAddInBase& operator=(const CcvProbeAddInBase&) = delete;

    // Operations the connection forwards the host's calls to, in virtual-table order.
    virtual bool Connect(std::int32_t module) = 0;
    virtual void Activate(bool active) = 0;
    // Deletes the add-in; the connection calls it exactly once.
    virtual void Destroy() = 0;
    virtual void OnMenuCommand(std::int32_t menu) = 0;
    virtual void SetInstanceName(const std::u16string& name) = 0;
    virtual bool AttachModule(std::int32_t module) = 0;
    virtual void DetachModule(std::int32_t module) = 0;
    virtual void NotifyValue(std::int32_t value) {}
    virtual bool SetSetup(const std::u16string& setup) { return false; }
    virtual bool SetProperty(const std::u16string& name, const std::u16string& value) {
        return false;
    }
    virtual bool GetProperty(const std::u16string& name, std::u16string& value) {
        value.clear();
        return false;
    }
    virtual bool SaveState() = 0;
    virtual bool RestoreState() = 0;
    virtual bool QueryOption(std::int32_t value) { return false; }
    virtual bool QueryOption2(std::int32_t value) { return false; }
    virtual bool QueryOption3(std::int32_t value) { return true; }

    InstrumentKind GetInstrumentKind() const { return link_->instrumentKind; }
    CcvProbeSystemConnection* GetConnection() const { return link_->connection; }

    // Host services of IcvProbeSystem, one per operation (host_services.h).
#define CV_SYSTEM_SERVICE(Name, Method, ...) \
    CV_DEFINE_HOST_SERVICE(SystemService, IcvProbeSystem, Name, Method, __VA_ARGS__)
    CV_PROBE_SYSTEM_SERVICES(CV_SYSTEM_SERVICE)
#undef CV_SYSTEM_SERVICE

    // result is "" before the call; after a successful HRESULT it is the host's text, or `name`
    // when the host returned none, whatever the flag.
    bool GetInstanceName(std::u16string_view name, std::u16string& result) const;
    // ReportMessage with code 0.
    bool ReportMessage(std::int32_t kind, std::u16string_view text) const {
        return ReportMessage(kind, 0, text);
    }
    // The second form of op 61: stores c at *p, then calls op 61 with a, b | 0x80, *v in/out and
    // the address p itself. False without calling when v or p is null.
    bool SystemOp61(std::int32_t a, std::uint8_t b, std::uint8_t c, std::int32_t* v,
                    std::uint8_t* p) const;

protected:
    // The connection's IcvProbeSystem, or null without a connection.
    IcvProbeSystem* SystemService() const;
    // Cuts the add-in off from its connection: every host service answers false from now on. For
    // an add-in that outlives its connection (destroyed while one of its dialogs runs).
    void ForgetConnection();

private:
    HostLink* link_;
};

class CcvProbeAddInBase2 : public CcvProbeAddInBase {
public:
    explicit CcvProbeAddInBase2(CcvProbeSystemConnection* connection);
    ~CcvProbeAddInBase2() override;

    virtual void NotifyValue2(std::int32_t value) {}
    virtual void NotifyEvent() {}

    bool System2Available() const { return link2_->available != 0; }

    // Host services of IcvProbeSystem2; all answer false when the host did not offer it.
#define CV_SYSTEM2_SERVICE(Name, Method, ...) \
    CV_DEFINE_HOST_SERVICE(System2Service, IcvProbeSystem2, Name, Method, __VA_ARGS__)
    CV_PROBE_SYSTEM2_SERVICES(CV_SYSTEM2_SERVICE)
#undef CV_SYSTEM2_SERVICE

    // text is "" before the call and the host's text after a successful HRESULT when it sent one.
    bool System2Op10(std::u16string& text) const;

protected:
    // The connection's IcvProbeSystem2, or null without a connection or when it was not offered
    // at construction.
    IcvProbeSystem2* System2Service() const;
    void ForgetConnection();

private:
    HostLink2* link2_;
};
