/*
 * Formats identifiers in their braced registry form and reads one string value through the
 * registry calls. The key handle is held in a unique_hkey, which passes it to RegCloseKey through
 * its deleter.
 */
#include <cstdio>

#include "platform/registry.h"
#include "platform/text.h"

namespace platform {

std::u16string GuidText(const GUID& g) {
    char text[40];
    // Data4's first two bytes form the fourth group and the other six the last, giving 8-4-4-4-12
    // hex digits: 38 characters and a zero in the 40-character buffer.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return Utf8ToUtf16(text);
}

std::optional<std::u16string> ReadRegistryString(HKEY root, std::u16string_view subkey,
                                                 std::u16string_view name, std::size_t maxChars) {
    const std::u16string path(subkey);
    const std::u16string valueName(name);
    unique_hkey key;
    if (RegOpenKeyExW(root, AsOle(path.c_str()), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return std::nullopt;
    // Room for maxChars characters and the terminating zero; a longer value does not fit.
    std::u16string buffer(maxChars + 1, u'\0');
    DWORD type = 0;
    // The size is given in bytes: (maxChars + 1) * 2.
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
    const LSTATUS status =
        RegQueryValueExW(key.get(), valueName.empty() ? nullptr : AsOle(valueName.c_str()), nullptr,
                         &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    // Any failure gives nothing. That includes ERROR_MORE_DATA for a value too long for the
    // buffer, and a value that is not a string.
    if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    // The reported size counts bytes, the terminator included. "abc" gives 8 bytes, that is 4
    // units, and 3 once the zeros are trimmed.
    buffer.resize(size / sizeof(char16_t));
    while (!buffer.empty() && buffer.back() == u'\0')
        buffer.pop_back();
    // A value stored without a terminating zero can fill all maxChars + 1 units, and this check
    // rejects it.
    if (buffer.size() > maxChars) return std::nullopt;
    return buffer;
}

}  // namespace platform
