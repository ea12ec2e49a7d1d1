// COM types, BSTR and task memory, interlocked counts: the system headers on Windows, a compatible
// stand-in elsewhere (platform/native/com.h) that keeps a ledger of live allocations for tests.
#pragma once

#ifdef _WIN32
#include <objbase.h>
#include <oleauto.h>
#include <unknwn.h>
#include <windows.h>
// The host interfaces have methods of these names; keep the system's macros off them.
#undef LoadString
#undef GetProperty
#undef SetProperty
#else
#include "platform/native/com.h"
#endif

#include <cstdint>
#include <cstring>

static_assert(sizeof(OLECHAR) == sizeof(char16_t), "COM strings are UTF-16 code units");
static_assert(sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(BOOL) == 4);

namespace platform {

// Identifiers are compared as 16 raw bytes.
inline bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Portable code works in char16_t; COM strings are OLECHAR (wchar_t on Windows), same width.
inline const char16_t* AsU16(const OLECHAR* s) {
    return reinterpret_cast<const char16_t*>(s);
}
inline const OLECHAR* AsOle(const char16_t* s) {
    return reinterpret_cast<const OLECHAR*>(s);
}

// A snapshot of the native allocation ledger. On Windows the system allocators keep no ledger and
// `available` is false.
struct AllocationLedger {
    bool available = false;
    long liveBstrs = 0;
    long liveTaskMemBlocks = 0;
    long invalidFrees = 0;  // frees of pointers that are not live: double frees and strays
};
AllocationLedger ReadAllocationLedger();

}  // namespace platform
