/*
 * Answers whether stat succeeds on the UTF-8 form of the path. An empty path, or one with a zero
 * that would cut the C string short, answers false.
 */
#include "platform/file_status.h"

#include <sys/stat.h>

#include <string>

#include "platform/text.h"

namespace platform {

bool PathExists(std::u16string_view path) {
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return false;
    struct stat status;
    return stat(Utf16ToUtf8(path).c_str(), &status) == 0;
}

}  // namespace platform
