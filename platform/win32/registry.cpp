#include <string>

#include "platform/registry.h"

namespace platform {

bool WriteRegistryString(HKEY root, std::u16string_view subkey, std::u16string_view name,
                         std::u16string_view value) {
    const std::u16string path(subkey), valueName(name), text(value);
    unique_hkey key;
    if (RegCreateKeyExW(root, AsOle(path.c_str()), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.get(), valueName.empty() ? nullptr : AsOle(valueName.c_str()), 0,
                          REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) ==
           ERROR_SUCCESS;
}

bool DeleteRegistryKey(HKEY root, std::u16string_view subkey) {
    const std::u16string path(subkey);
    return RegDeleteTreeW(root, AsOle(path.c_str())) == ERROR_SUCCESS;
}

}  // namespace platform
