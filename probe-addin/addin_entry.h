// What each add-in library supplies to the framework, which knows no concrete add-in.
#pragma once

#include "platform/com.h"

class CcvProbeAddInBase2;
class CcvProbeSystemConnection;

// The class identifier the library serves through DllGetClassObject.
extern const CLSID ProbeAddInClassId;

// Creates the library's add-in for `connection` (its constructors may already call the host).
// Null when it cannot be created.
CcvProbeAddInBase2* CreateProbeAddIn(CcvProbeSystemConnection* connection);
