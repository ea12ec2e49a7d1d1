// The per-call module state: every entry from outside (exports, class factory, interface methods,
// window procedures) makes its library's state current for the call and restores the caller's on
// every return path. The dialog toolkit finds the library's resources through it.
#pragma once

#include "platform/com.h"

namespace platform {

struct ModuleState {
    HINSTANCE instance = nullptr;  // the library's module handle, set when the library is loaded
};

// The state current on this thread, or null outside every guard.
ModuleState* CurrentModuleState();

class ModuleStateGuard {
public:
    explicit ModuleStateGuard(ModuleState& state);
    ~ModuleStateGuard();
    ModuleStateGuard(const ModuleStateGuard&) = delete;
    ModuleStateGuard& operator=(const ModuleStateGuard&) = delete;

private:
    ModuleState* previous_;
};

}  // namespace platform
