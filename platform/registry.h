// Registry reads (and, for hosts and tests, writes): the system registry on Windows, an in-memory
// registry elsewhere. Key paths and value names are case-insensitive, as Windows has them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com.h"
#include "platform/unique.h"

#ifndef _WIN32
struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))
constexpr REGSAM KEY_READ = 0x20019;
constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_MORE_DATA = 234;
constexpr DWORD REG_SZ = 1;

LSTATUS RegOpenKeyExW(HKEY root, const OLECHAR* subkey, DWORD options, REGSAM access, HKEY* result);
LSTATUS RegQueryValueExW(HKEY key, const OLECHAR* name, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* size);
LSTATUS RegCloseKey(HKEY key);
#endif

namespace platform {

namespace detail {
inline void CloseKey(HKEY key) {
    RegCloseKey(key);
}
}  // namespace detail

using unique_hkey = unique_any<HKEY, &detail::CloseKey>;

// The string value `name` (null or empty: the default value) of `root\subkey`, opened with
// KEY_READ. Nothing when the key or value is missing, not a string, or longer than `maxChars`.
std::optional<std::u16string> ReadRegistryString(HKEY root, std::u16string_view subkey,
                                                 std::u16string_view name, std::size_t maxChars);

// Writes a string value, creating the key; false when it could not.
bool WriteRegistryString(HKEY root, std::u16string_view subkey, std::u16string_view name,
                         std::u16string_view value);
// Removes a key with everything below it; false when there was none.
bool DeleteRegistryKey(HKEY root, std::u16string_view subkey);

// The registry form of an identifier: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case.
std::u16string GuidText(const GUID& guid);

}  // namespace platform
