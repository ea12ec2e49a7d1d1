// The add-in linked into a fuzz target as vantrel.dll links it, created and connected as a host
// does, and the checks every run ends with: no reference on the host, the module unloadable, and
// the native ledger back where it was (no BSTR or task memory left, nothing freed wrongly).
#pragma once

#include "host/recording_host.h"
#include "platform/com.h"
#include "platform/unique.h"
#include "probe-addin/addin_entry.h"
#include "probe-addin/interfaces.h"
#include "probe-addin/module/exports.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

inline platform::com_ptr<IcvProbeAddIn> CreateAddIn() {
    platform::com_ptr<IClassFactory> factory;
    platform::com_ptr<IcvProbeAddIn> addIn;
    Require(DllGetClassObject(ProbeAddInClassId, IID_IClassFactory, factory.put_void()) == S_OK,
            "class factory");
    Require(factory->CreateInstance(nullptr, IID_IcvProbeAddIn, addIn.put_void()) == S_OK,
            "add-in created");
    return addIn;
}

inline void RequireAllReleased(probehost::RecordingHost& host,
                               const platform::AllocationLedger& before) {
    Require(host.References() == 0, "no reference on the host left");
    Require(DllCanUnloadNow() == S_OK, "no object or server lock left");
    const platform::AllocationLedger after = platform::ReadAllocationLedger();
    if (!after.available) return;
    if (after.liveBstrs != before.liveBstrs ||
        after.liveTaskMemBlocks != before.liveTaskMemBlocks ||
        after.invalidFrees != before.invalidFrees) {
        std::fprintf(stderr,
                     "ledger: BSTRs %ld -> %ld, task memory %ld -> %ld, invalid frees %ld -> %ld\n",
                     before.liveBstrs, after.liveBstrs, before.liveTaskMemBlocks,
                     after.liveTaskMemBlocks, before.invalidFrees, after.invalidFrees);
        std::abort();
    }
}

}  // namespace fuzz
