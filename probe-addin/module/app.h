// The library's one application object.
#pragma once

#include "platform/app.h"

class CcvProbeAddInApp : public platform::CWinApp {
public:
    CcvProbeAddInApp() : CWinApp(nullptr) {}
    ~CcvProbeAddInApp() override;
};

// The application object; constructed with the library's static data.
CcvProbeAddInApp& TheApp();
