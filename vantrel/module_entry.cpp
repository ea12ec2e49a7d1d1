// The library's class and its add-in.
#include <new>

#include "probe-addin/addin_entry.h"
#include "vantrel/probe_addin_vantrel.h"

const CLSID ProbeAddInClassId = CLSID_Vantrel;

CcvProbeAddInBase2* CreateProbeAddIn(CcvProbeSystemConnection* connection) {
    return new (std::nothrow) CcvProbeAddInVantrel(connection);
}
