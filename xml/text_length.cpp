// The length of a text that ends with a 0 unit, eight units at a time.
#include <bit>
#include <cstdint>
#include <string>

#include "xml/detail.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xml::detail {

#if defined(__SSE2__)
// Loads are aligned to 16 bytes: a block never crosses a page, so the units it holds past the
// terminator can be read without a fault, as the C library's own string functions do. Those
// reads are no error of the program's, so the address sanitizer is not to report them.
__attribute__((no_sanitize_address)) size_t TextLength(const char16_t* text) {
    const auto address = reinterpret_cast<uintptr_t>(text);
    if (address % sizeof(char16_t) != 0) return std::char_traits<char16_t>::length(text);
    const auto* block = reinterpret_cast<const __m128i*>(address & ~uintptr_t{15});
    const __m128i zero = _mm_setzero_si128();
    // The units before the text in its first block do not count.
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(block), zero)))
                >> (address & 15);
    if (mask != 0) return std::countr_zero(mask) / 2;
    for (;;) {
        ++block;
        mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(block), zero)));
        if (mask != 0)
            return (reinterpret_cast<uintptr_t>(block) - address + std::countr_zero(mask)) /
                   sizeof(char16_t);
    }
}
#else
size_t TextLength(const char16_t* text) {
    return std::char_traits<char16_t>::length(text);
}
#endif

}  // namespace xml::detail
