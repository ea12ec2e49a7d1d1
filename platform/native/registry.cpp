// The in-memory registry: keys by case-folded path under their root, values by case-folded name.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/registry.h"

namespace {

// Folds only ASCII A to Z. Other letters keep their case and compare exactly.
std::u16string Fold(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
}

// Holds string values only, by folded name, as text without a terminating zero.
struct Key {
    std::map<std::u16string, std::u16string> values;
};

// A key exists only as its own map entry. Writing a value creates that entry but none for its
// parents, so opening a parent that was never written fails.
struct Registry {
    std::mutex mutex;
    std::map<std::u16string, Key> keys;  // "root\path", folded
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

std::u16string RootName(HKEY root) {
    // Uses the root's low byte as a single character. For HKEY_CURRENT_USER, 0x80000001, that is
    // character 0x01, so the three predefined roots get distinct prefixes.
    return std::u16string(1, static_cast<char16_t>(reinterpret_cast<std::uintptr_t>(root) & 0xFF));
}

// Trailing backslashes are dropped. An empty subkey gives the root character alone, because the
// backslash added after it is dropped too.
std::u16string FullPath(HKEY root, std::u16string_view subkey) {
    std::u16string path = RootName(root) + u"\\" + Fold(subkey);
    while (!path.empty() && path.back() == u'\\')
        path.pop_back();
    return path;
}

// An open key is a heap copy of its full path.
struct OpenKey {
    std::u16string path;
};

// A null name reads as empty, so a null value name selects the default value, which is stored
// under the empty name.
std::u16string Text(const OLECHAR* text) {
    return text ? std::u16string(text) : std::u16string();
}

}  // namespace

// Only a path written earlier, matched exactly after folding, opens. Options and access are
// ignored, and each open allocates an OpenKey that RegCloseKey deletes.
LSTATUS RegOpenKeyExW(HKEY root, const OLECHAR* subkey, DWORD, REGSAM, HKEY* result) {
    if (!result) return ERROR_INVALID_HANDLE;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const std::u16string path = FullPath(root, Text(subkey));
    if (!registry.keys.count(path)) return ERROR_FILE_NOT_FOUND;
    *result = reinterpret_cast<HKEY>(new OpenKey{path});
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, const OLECHAR* name, DWORD*, DWORD* type, BYTE* data,
                         DWORD* size) {
    if (!key) return ERROR_INVALID_HANDLE;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // The path is looked up again on every query, so a key deleted after it was opened answers not
    // found.
    auto found = registry.keys.find(reinterpret_cast<OpenKey*>(key)->path);
    if (found == registry.keys.end()) return ERROR_FILE_NOT_FOUND;
    auto value = found->second.values.find(Fold(Text(name)));
    if (value == found->second.values.end()) return ERROR_FILE_NOT_FOUND;
    // The size in bytes includes the terminating zero. "abc" needs (3 + 1) * 2 = 8.
    const DWORD needed = static_cast<DWORD>((value->second.size() + 1) * sizeof(char16_t));
    if (type) *type = REG_SZ;
    // With no size word, only a query without a buffer succeeds; a buffer without a size is
    // refused.
    if (!size) return data ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
    // No buffer reports the needed size, for the usual ask-then-read sequence.
    if (!data) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    // A buffer that is too small gets nothing copied, and the needed size is reported.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value->second.c_str(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    // Only the handle's copy of the path is freed; the store is not touched.
    if (!key) return ERROR_INVALID_HANDLE;
    delete reinterpret_cast<OpenKey*>(key);
    return ERROR_SUCCESS;
}

namespace platform {

bool WriteRegistryString(HKEY root, std::u16string_view subkey, std::u16string_view name,
                         std::u16string_view value) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // The bracket lookups create the key if needed and replace any earlier value of the same
    // folded name.
    registry.keys[FullPath(root, subkey)].values[Fold(name)] = std::u16string(value);
    return true;
}

bool RegistryKeyExists(HKEY root, std::u16string_view subkey) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const std::u16string path = FullPath(root, subkey);
    for (auto it = registry.keys.lower_bound(path);
         it != registry.keys.end() && it->first.rfind(path, 0) == 0; ++it) {
        // A path that only starts with the same characters does not count. "…\app" is not found
        // through "…\apple"; "…\app\x" does find it.
        if (it->first == path || it->first[path.size()] == u'\\') return true;
    }
    return false;
}

RegistryTree SaveRegistryTree(HKEY root, std::u16string_view subkey) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const std::u16string path = FullPath(root, subkey);
    RegistryTree tree;
    // Sorted paths: the key and the keys below it follow one another from the key's own place
    // (among others that merely start with the same characters), parents first.
    for (auto it = registry.keys.lower_bound(path);
         it != registry.keys.end() && it->first.rfind(path, 0) == 0; ++it) {
        const auto& [full, key] = *it;
        std::u16string relative;
        if (full != path) {
            // Keys that only share the prefix sort among the descendants: "app2" comes before
            // "app\x" and "app_" after it, so they are skipped, not a reason to stop.
            if (full[path.size()] != u'\\') continue;
            // For a saved path "…\app", the key "…\app\sub\x" becomes "sub\x".
            relative = full.substr(path.size() + 1);
        }
        tree.exists = true;
        tree.keys.push_back(relative);
        for (const auto& [name, text] : key.values) {
            const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
            // Each value is copied as UTF-16 bytes with its terminator, so "ab" becomes 6 bytes.
            tree.values.push_back(
                {relative, name, REG_SZ, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * 2)});
        }
    }
    return tree;
}

bool RestoreRegistryTree(HKEY root, std::u16string_view subkey, const RegistryTree& tree) {
    // Deleting first removes keys written since the save. A tree saved from a missing key has no
    // keys or values, so the key simply stays deleted.
    DeleteRegistryKey(root, subkey);
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const std::u16string path = FullPath(root, subkey);
    // Keys are recreated even without values, so empty keys come back too. Paths and names are not
    // folded again, so they must already be folded, as SaveRegistryTree gives them.
    for (const std::u16string& relative : tree.keys)
        registry.keys[JoinKeyPath(path, relative)];
    for (const RegistryTree::Value& value : tree.values) {
        // An odd trailing byte is dropped, and trailing zeros are trimmed so the saved terminator
        // does not enter the text.
        std::u16string text(value.data.size() / 2, u'\0');
        std::memcpy(text.data(), value.data.data(), text.size() * 2);
        while (!text.empty() && text.back() == u'\0')
            text.pop_back();
        registry.keys[JoinKeyPath(path, value.key)].values[value.name] = text;
    }
    return true;
}

bool DeleteRegistryKey(HKEY root, std::u16string_view subkey) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const std::u16string path = FullPath(root, subkey);
    bool found = false;
    for (auto it = registry.keys.begin(); it != registry.keys.end();) {
        // The key itself and every key whose path goes on with a backslash are removed, so
        // deleting "…\app" leaves "…\apple" alone.
        if (it->first == path || it->first.rfind(path + u"\\", 0) == 0) {
            it = registry.keys.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    // True when anything was removed, even if only keys below a path that was never written
    // itself.
    return found;
}

}  // namespace platform
