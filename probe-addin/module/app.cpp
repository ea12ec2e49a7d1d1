#include "probe-addin/module/app.h"

#include "probe-addin/module_globals.h"

namespace {
CcvProbeAddInApp theApp;
}

CcvProbeAddInApp::~CcvProbeAddInApp() = default;

CcvProbeAddInApp& TheApp() {
    return theApp;
}

#ifdef _WIN32
// Library start-up and shutdown: record the module handle for the library's resources and run
// the application object's initialisation; a failed start-up fails the load.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH: {
            ThisModuleState().instance = instance;
            platform::ModuleStateGuard guard(ThisModuleState());
            return theApp.InitInstance() ? TRUE : FALSE;
        }
        case DLL_PROCESS_DETACH: {
            platform::ModuleStateGuard guard(ThisModuleState());
            theApp.ExitInstance();
            return TRUE;
        }
        default:
            return TRUE;
    }
}
#endif
