/*
 * Writes, deletes and checks registry keys, and saves a key's whole subtree so it can be put back.
 * SaveRegistryTree walks the subtree breadth first, recording key paths relative to the base and
 * each value's name, type and raw bytes. RestoreRegistryTree takes such a tree, deletes the
 * current subtree, recreates the keys in saved order and then writes the values.
 */
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform {

bool WriteRegistryString(HKEY root, std::u16string_view subkey, std::u16string_view name,
                         std::u16string_view value) {
    // Owned copies supply the terminating zeros the API needs, which views may lack.
    const std::u16string path(subkey), valueName(name), text(value);
    unique_hkey key;
    if (RegCreateKeyExW(root, AsOle(path.c_str()), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    // An empty name writes the key's default value; the size counts the terminator, so "ab" is 6
    // bytes.
    return RegSetValueExW(key.get(), valueName.empty() ? nullptr : AsOle(valueName.c_str()), 0,
                          REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) ==
           ERROR_SUCCESS;
}

bool DeleteRegistryKey(HKEY root, std::u16string_view subkey) {
    const std::u16string path(subkey);
    return RegDeleteTreeW(root, AsOle(path.c_str())) == ERROR_SUCCESS;
}

bool RegistryKeyExists(HKEY root, std::u16string_view subkey) {
    const std::u16string path(subkey);
    unique_hkey key;
    return RegOpenKeyExW(root, AsOle(path.c_str()), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

RegistryTree SaveRegistryTree(HKEY root, std::u16string_view subkey) {
    RegistryTree tree;
    const std::u16string base(subkey);
    // Breadth first from the key itself: parents come before their children.
    tree.keys.push_back(u"");
    for (std::size_t k = 0; k < tree.keys.size(); ++k) {
        // A copy, because push_back below may reallocate keys and leave a reference dangling.
        const std::u16string relative = tree.keys[k];
        const std::u16string path = JoinKeyPath(base, relative);
        unique_hkey key;
        if (RegOpenKeyExW(root, AsOle(path.c_str()), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
            // If the base key cannot be opened nothing is saved and exists stays false; an
            // unreadable subkey is only skipped.
            if (k == 0) tree.keys.clear();
            continue;
        }
        tree.exists = true;
        // 16384 wide characters hold the longest value name the registry allows, with its
        // terminator.
        wchar_t name[16384];
        for (DWORD i = 0;; ++i) {
            // The lengths are reset each pass since the call overwrites them; with no data buffer
            // it only reports the byte size.
            DWORD nameLength = 16384, type = 0, size = 0;
            if (RegEnumValueW(key.get(), i, name, &nameLength, nullptr, &type, nullptr, &size) !=
                ERROR_SUCCESS)
                break;
            RegistryTree::Value value{relative, std::u16string(AsU16(name), nameLength), type,
                                      std::vector<BYTE>(size)};
            if (RegQueryValueExW(key.get(), name, nullptr, nullptr, value.data.data(), &size) ==
                ERROR_SUCCESS) {
                // The second call rewrites size with the bytes read, so the data is trimmed to
                // them; a value whose read fails is dropped.
                value.data.resize(size);
                tree.values.push_back(std::move(value));
            }
        }
        for (DWORD i = 0;; ++i) {
            // Key names stop at 255 characters, so 256 fits one with its terminator.
            DWORD nameLength = 256;
            if (RegEnumKeyExW(key.get(), i, name, &nameLength, nullptr, nullptr, nullptr,
                              nullptr) != ERROR_SUCCESS)
                break;
            const std::u16string child(AsU16(name), nameLength);
            tree.keys.push_back(JoinKeyPath(relative, child));
        }
    }
    return tree;
}

bool RestoreRegistryTree(HKEY root, std::u16string_view subkey, const RegistryTree& tree) {
    const std::u16string base(subkey);
    // Clearing first makes keys and values absent from the tree disappear; the delete's own result
    // is not checked.
    RegDeleteTreeW(root, AsOle(base.c_str()));
    bool all = true;
    for (const std::u16string& relative : tree.keys) {
        const std::u16string path = JoinKeyPath(base, relative);
        unique_hkey key;
        all = RegCreateKeyExW(root, AsOle(path.c_str()), 0, nullptr, 0, KEY_WRITE, nullptr,
                              key.put(), nullptr) == ERROR_SUCCESS &&
              all;
    }
    for (const RegistryTree::Value& value : tree.values) {
        const std::u16string path = JoinKeyPath(base, value.key);
        unique_hkey key;
        // Keeping all last lets every step run after a failure, since && would otherwise skip the
        // calls.
        all = RegOpenKeyExW(root, AsOle(path.c_str()), 0, KEY_WRITE, key.put()) == ERROR_SUCCESS &&
              RegSetValueExW(key.get(), value.name.empty() ? nullptr : AsOle(value.name.c_str()), 0,
                             value.type, value.data.data(),
                             static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS &&
              all;
    }
    return all;
}

}  // namespace platform
