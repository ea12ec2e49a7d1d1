/*
 * Keeps the current state per thread. Each guard saves the pointer it replaces and puts it back,
 * so nested guards unwind like a stack.
 */
#include "platform/module_state.h"

namespace platform {

namespace {
thread_local ModuleState* current = nullptr;
}

ModuleState* CurrentModuleState() {
    return current;
}

ModuleStateGuard::ModuleStateGuard(ModuleState& state) : previous_(current) {
    current = &state;
}

ModuleStateGuard::~ModuleStateGuard() {
    current = previous_;
}

}  // namespace platform
