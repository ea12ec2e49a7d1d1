// Registry reads (and, for hosts and tests, writes): the system registry on Windows, an in-memory
// registry elsewhere. Key paths and value names are case-insensitive, as Windows has them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Whether the key exists (natively: it, or a key below it, was written).
bool RegistryKeyExists(HKEY root, std::u16string_view subkey);

// A key with its subkeys and values as they were, to be put back later: a test host undoes its
// registry changes with it, so that trying the add-in leaves an installed registration alone.
struct RegistryTree {
    struct Value {
        std::u16string key;  // path below the saved key; empty for the key itself
        std::u16string name;
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    bool exists = false;
    std::vector<std::u16string> keys;  // every key, parents before children ("" first)
    std::vector<Value> values;
};
RegistryTree SaveRegistryTree(HKEY root, std::u16string_view subkey);
// Removes the key with everything below it, then writes back the saved tree (if it existed).
bool RestoreRegistryTree(HKEY root, std::u16string_view subkey, const RegistryTree& tree);

// The path of a subkey below a key (key\subkey), or the one of them that is not empty.
inline std::u16string JoinKeyPath(std::u16string_view key, std::u16string_view subkey) {
    std::u16string path(key);
    if (!path.empty() && !subkey.empty()) path += u'\\';
    return path.append(subkey);
}

// The registry form of an identifier: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case.
std::u16string GuidText(const GUID& guid);

}  // namespace platform
