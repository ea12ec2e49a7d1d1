/*
 * Defines the library-wide object counter and its function-local module state.
 */
#include "probe-addin/module_globals.h"

LONG volatile ObjectCount = 0;

platform::ModuleState& ThisModuleState() {
    static platform::ModuleState state;
    return state;
}
