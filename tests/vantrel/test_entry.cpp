// The add-in library's entry as vantrel.dll has it, keeping the last add-in for the tests.
#include "probe-addin/addin_entry.h"
#include "tests/vantrel/vantrel_fixture.h"

const CLSID ProbeAddInClassId = CLSID_Vantrel;

CcvProbeAddInVantrel* VantrelFixture::created = nullptr;

CcvProbeAddInBase2* CreateProbeAddIn(CcvProbeSystemConnection* connection) {
    return VantrelFixture::created = new CcvProbeAddInVantrel(connection);
}
