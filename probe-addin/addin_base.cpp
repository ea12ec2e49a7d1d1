/*
 * Implements the add-in base classes. Construction builds each class's heap link to the host
 * connection and asks the host for the instrument type; the hand-written host services adapt their
 * arguments and then go through CallHost. Forgetting the connection nulls the pointer in the
 * links, so later services find no service interface.
 */
#include "probe-addin/addin_base.h"

#include "probe-addin/system_connection.h"

namespace {

InstrumentKind UnknownInstrument() {
    // A value outside both enumerators, kept when the host names no known type.
    return static_cast<InstrumentKind>(-1);
}

}  // namespace

CcvProbeAddInBase::CcvProbeAddInBase(CcvProbeSystemConnection* connection)
    : link_(new HostLink{this, connection, UnknownInstrument()}) {
    std::u16string type;
    // GetSystemString writes type only when the host succeeds with flag 1; otherwise type stays
    // empty and the kind stays unknown.
    GetSystemString(u"InstrumentType", type);
    if (type == u"LogicAnalyzer")
        link_->instrumentKind = LogicAnalyzer;
    else if (type == u"MSO")
        link_->instrumentKind = MSO;
    if (link_->instrumentKind == MSO && link_->connection) {
        // Asked for its effect on the host only; the answer is not used.
        std::u16string rootKey;
        GetSystemString(u"GetSystemRootKey", rootKey);
    }
}

CcvProbeAddInBase::~CcvProbeAddInBase() {
    delete link_;
}

IcvProbeSystem* CcvProbeAddInBase::SystemService() const {
    return link_->connection ? link_->connection->System() : nullptr;
}

void CcvProbeAddInBase::ForgetConnection() {
    link_->connection = nullptr;
}

bool CcvProbeAddInBase::GetInstanceName(std::u16string_view name, std::u16string& result) const {
    // A copy: `name` may view `result`, which is emptied before the call.
    const std::u16string fallback(name);
    return cv::marshal::CallHost<IcvProbeSystem, &IcvProbeSystem::GetInstanceName,
                                 cv::marshal::Text, cv::marshal::NameOut>(SystemService(), fallback,
                                                                          {result, &fallback});
}

bool CcvProbeAddInBase::SystemOp61(std::int32_t a, std::uint8_t b, std::uint8_t c, std::int32_t* v,
                                   std::uint8_t* p) const {
    if (!link_->connection || !v || !p) return false;
    *p = c;
    // Sets the top bit of b and widens it unsigned: b = 0x05 gives 0x85, that is 133, never a
    // negative number.
    const auto marked = static_cast<std::int32_t>(static_cast<std::uint8_t>(b | 0x80));
    // Resolves to the generated four-argument service, which passes *v in and out and p as a
    // pointer-sized value.
    return SystemOp61(a, marked, *v, reinterpret_cast<std::intptr_t>(p));
}

// Whether IcvProbeSystem2 is offered is recorded once here; when it is not, System2Service stays
// null for the add-in's whole life.
CcvProbeAddInBase2::CcvProbeAddInBase2(CcvProbeSystemConnection* connection)
    : CcvProbeAddInBase(connection),
      link2_(new HostLink2{
          connection, static_cast<std::uint8_t>(connection && connection->System2() ? 1 : 0)}) {}

CcvProbeAddInBase2::~CcvProbeAddInBase2() {
    delete link2_;
}

IcvProbeSystem2* CcvProbeAddInBase2::System2Service() const {
    if (!link2_->connection || !link2_->available) return nullptr;
    return link2_->connection->System2();
}

void CcvProbeAddInBase2::ForgetConnection() {
    // Both links are cleared because System2Service reads its own copy of the connection pointer.
    CcvProbeAddInBase::ForgetConnection();
    link2_->connection = nullptr;
}

bool CcvProbeAddInBase2::System2Op10(std::u16string& text) const {
    return cv::marshal::CallHost<IcvProbeSystem2, &IcvProbeSystem2::Op10, cv::marshal::NameOut>(
        System2Service(), {text, nullptr});
}
