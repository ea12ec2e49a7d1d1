// UTF-8 <-> UTF-16 for the edges of programs (command lines, paths, console output).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid input becomes U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Appends one code point, as a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t codePoint);

}  // namespace platform
