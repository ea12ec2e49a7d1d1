// State shared by everything in one add-in library.
#pragma once

#include <new>

#include "platform/com.h"
#include "platform/module_state.h"

// Live factories, connections and server locks of this library; interlocked only.
extern LONG volatile ObjectCount;

// This library's module state (per library: each add-in library links its own copy).
platform::ModuleState& ThisModuleState();

namespace cv {

// Runs the body of a COM method: in this library's module state, with no exception crossing the
// boundary (running out of memory becomes E_OUTOFMEMORY, anything else E_UNEXPECTED).
template <class Body>
HRESULT ComEntry(Body&& body) noexcept {
    platform::ModuleStateGuard guard(ThisModuleState());
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace cv
