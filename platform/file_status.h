// Whether a file exists: GetFileAttributesW on Windows, stat elsewhere.
#pragma once

#include <string_view>

namespace platform {

// True when `path` names something that exists (a file or a folder).
bool PathExists(std::u16string_view path);

}  // namespace platform
