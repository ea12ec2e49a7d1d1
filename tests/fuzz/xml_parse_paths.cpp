// Fuzz entry (libFuzzer): the parser's fast path against the exact loop on any input. The first
// byte picks the document flags, how the bytes become text (UTF-8 or UTF-16 units as they are) and
// whether a fragment (the input's tail, from a split the second byte picks) is added after the
// parse; every path must build the same records, links, flags and result text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tests/xml/parse_paths.h"

namespace {

std::u16string Text(const uint8_t* data, size_t size, bool utf16) {
    if (!utf16) return xml::Utf8ToU16(std::string(reinterpret_cast<const char*>(data), size));
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const unsigned mode = data[0];
    const uint32_t flags = mode & 1 ? xml::DOC_IGNORE_CASE : 0;
    const bool utf16 = (mode & 2) != 0;
    const bool withFragment = (mode & 4) != 0;
    const uint32_t write = mode & 8 ? xml::WRITE_CHILD : mode & 16 ? xml::WRITE_BEFORE : 0;
    const size_t split = withFragment ? 2 + (size - 2) * data[1] / 256 : size;
    const std::u16string text = Text(data + 2, split - 2, utf16);
    const std::u16string fragment = Text(data + split, size - split, utf16);
    const std::string difference =
        xml::testing::CompareParsePaths(text, flags, withFragment ? &fragment : nullptr, write);
    if (!difference.empty()) std::fprintf(stderr, "%s\n", difference.c_str());
    fuzz::Require(difference.empty(), "fast path and exact loop agree");
    return 0;
}
