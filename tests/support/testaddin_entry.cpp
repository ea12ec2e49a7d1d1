// The test add-in library's entry: its class identifier and its add-in.
#include "probe-addin/addin_entry.h"
#include "tests/support/recording_addin.h"

// {6B3C1F0E-2D4A-4E7B-9C21-5A8D0F3E7B14}: the test library's own class, never the product's.
const CLSID ProbeAddInClassId = {
    0x6B3C1F0E, 0x2D4A, 0x4E7B, {0x9C, 0x21, 0x5A, 0x8D, 0x0F, 0x3E, 0x7B, 0x14}};

CcvProbeAddInBase2* CreateProbeAddIn(CcvProbeSystemConnection* connection) {
    return new RecordingAddIn(connection);
}
