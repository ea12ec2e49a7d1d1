// The settings dialog's entry point.
#include "vantrel/probe_addin_vantrel.h"

// The modal settings dialog is not part of the library yet: the properties command opens nothing.
void CcvProbeAddInVantrel::RunSettingsDialog() {}
