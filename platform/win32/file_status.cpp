/*
 * Tells whether a path exists by asking the system for its file attributes.
 */
#include "platform/file_status.h"

#include <string>

#include "platform/com.h"

namespace platform {

bool PathExists(std::u16string_view path) {
    // An embedded zero would silently cut the wide path short.
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return false;
    const std::wstring wide(path.begin(), path.end());
    return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace platform
