// Inline scanning steps shared by the tokenizer and the tree builder's fast path, so that both
// find exactly the same token boundaries.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "xml/char_classes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xml::detail {

// True when a quote at offset q opens a value: the last non-blank character before it is an '='
// that does not itself follow an '='. Characters before 'low' were not tracked.
inline bool OpensValue(const char16_t* x, int32_t q, int32_t low) {
    int32_t k = q - 1;
    while (k >= low && IsSpace(x[k]))
        --k;
    if (k < low || x[k] != u'=') return false;
    return k - 1 < low || x[k - 1] != u'=';
}

// Scans a token with attribute-style quoting from offset 'from' (tracking starts at 'low') to its
// '>'. Returns the offset of the '>', -1 at the end of the text, or -(offset of a '<') - 2 when
// 'stopAtLt' and a '<' comes first.
inline int32_t ScanQuotedTag(const char16_t* x, int32_t from, int32_t low, bool stopAtLt) {
    int32_t j = from;
    for (;;) {
        if (stopAtLt) {
            while (!Is(x[j], detail::kTagStop) && x[j] != u'<')
                ++j;
            if (x[j] == u'<') return -j - 2;
        } else {
            // Every stop character lies at or below '>', so letters cost one comparison.
            for (char16_t c; (c = x[j]) > u'>' || !Is(c, detail::kTagStop);)
                ++j;
        }
        char16_t c = x[j];
        if (c == u'>') return j;
        if (c == 0) return -1;
        if (OpensValue(x, j, low)) {
            ++j;
            // A '<' ends a rejected token even inside quotes.
            while (x[j] != c && x[j] != 0 && !(stopAtLt && x[j] == u'<'))
                ++j;
            if (x[j] == 0) return -1;
            if (x[j] == u'<') return -j - 2;
        }
        ++j;
    }
}

// The first offset at or after 'from' whose unit is one of the four 'stops', the last of them
// 0: the first sixteen units one by one (most runs inside tags are short), then blocks of eight
// compared at once with SSE2 while they lie before 'limit' (the text's length), the rest one by one
// again.
template <typename IsStop>
inline int32_t FindStop(const char16_t* x, int32_t from, int32_t limit, IsStop isStop, char16_t a,
                        char16_t b, char16_t c) {
#if defined(__SSE2__)
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k, ++from)
        if (isStop(x[from])) return from;
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    const __m128i zero = _mm_setzero_si128();
    for (; from + 8 <= limit; from += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + from));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)),
                         _mm_or_si128(_mm_cmpeq_epi16(v, vc), _mm_cmpeq_epi16(v, zero)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return from + std::countr_zero(static_cast<unsigned>(mask)) / 2;
    }
#else
    (void)limit, (void)a, (void)b, (void)c;
#endif
    while (!isStop(x[from]))
        ++from;
    return from;
}

// The first offset at or after 'from' holding 'a' or 0: the first eight units one by one, then
// eight at once with SSE2 while they lie before 'limit' (the text's length), then one by one. For
// runs that are often longer than a few units, such as attribute values.
inline int32_t FindUnitOrZero(const char16_t* x, int32_t from, int32_t limit, char16_t a) {
#if defined(__SSE2__)
    // Short runs end sooner one by one: a block costs a longer chain than a few comparisons.
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k, ++from)
        if (x[from] <= a && (x[from] == a || x[from] == 0)) return from;
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i zero = _mm_setzero_si128();
    for (; from + 8 <= limit; from += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + from));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, zero)));
        if (mask != 0) return from + std::countr_zero(static_cast<unsigned>(mask)) / 2;
    }
#else
    (void)limit;
#endif
    while (x[from] != a && x[from] != 0)
        ++from;
    return from;
}

// The first unit in [p, end) equal to 'a' or 'b', or end: eight at once with SSE2 while the range
// allows (values and text are often dozens of units long).
inline const char16_t* FindEither(const char16_t* p, const char16_t* end, char16_t a, char16_t b) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    for (; end - p >= 8; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)));
        if (mask != 0) return p + std::countr_zero(static_cast<unsigned>(mask)) / 2;
    }
#endif
    while (p < end && *p != a && *p != b)
        ++p;
    return p;
}

// The end of a tag name from its first character, as ScanTagName with quotes. Past the first
// 'Units' units one by one (most names are shorter), eight at a time while they lie before
// 'limit': units at or below '>' are the candidates, checked in turn.
template <int Units = 16>
inline int32_t ScanTagNameFast(const char16_t* x, int32_t from, int32_t limit) {
    constexpr uint8_t stop = kNameEnd | kTagStop;
#if defined(__SSE2__)
    // Unrolled: no counter to keep, letters cost one comparison.
#pragma GCC unroll 16
    for (int k = 0; k < Units; ++k, ++from) {
        const char16_t c = x[from];
        if (c <= u'>' && Is(c, stop)) return from;
    }
    const __m128i top = _mm_set1_epi16(u'>');
    const __m128i zero = _mm_setzero_si128();
    for (; from + 8 <= limit; from += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + from));
        // One bit per unit at or below '>'.
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(v, top), zero), zero)));
        for (; mask != 0; mask &= mask - 1) {
            const int32_t at = from + std::countr_zero(mask);
            if (Is(x[at], stop)) return at;
        }
    }
#else
    (void)limit;
#endif
    for (char16_t c; (c = x[from]) > u'>' || !Is(c, stop);)
        ++from;
    return from;
}

// ScanQuotedTag without the stop at '<', in blocks while they lie before 'limit'.
inline int32_t ScanQuotedTagFast(const char16_t* x, int32_t from, int32_t low, int32_t limit) {
    int32_t j = from;
    for (;;) {
        // Every stop lies at or below '>', so letters cost one comparison.
        j = FindStop(
            x, j, limit, [](char16_t u) { return u <= u'>' && Is(u, kTagStop); }, u'"', u'\'',
            u'>');
        const char16_t c = x[j];
        if (c == u'>') return j;
        if (c == 0) return -1;
        if (OpensValue(x, j, low)) {
            j = FindStop(
                x, j + 1, limit, [c](char16_t u) { return u == c || u == 0; }, c, c, c);
            if (x[j] == 0) return -1;
        }
        ++j;
    }
}

// Whether a start tag from its '<' to the '>' at 'end' is empty: "/>" where the '/' follows the
// tag name directly, whitespace or a closing quote. Characters before the name's end (the
// delimiter at 'nameEnd') do not count.
inline bool IsEmptyElementTag(const char16_t* x, int32_t nameEnd, int32_t end) {
    char16_t p1 = end - 1 >= nameEnd ? x[end - 1] : 0;
    char16_t p2 = end - 2 >= nameEnd ? x[end - 2] : 0;
    return p1 == u'/' && (p2 == 0 || IsSpace(p2) || p2 == u'\'' || p2 == u'"');
}

// Skips character data: the offset of the next '<' or 0 at or after pos. Whole blocks of code
// units are tested at once while they lie before 'limit' (the text's length): eight with SSE2,
// else four in a 64-bit word.
inline int32_t SkipToMarkup(const char16_t* x, int32_t pos, int32_t limit) {
    if (x[pos] == u'<') return pos;
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16(u'<');
    const __m128i zero = _mm_setzero_si128();
    while (pos + 8 <= limit) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + pos));
        int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, zero)));
        if (mask != 0) return pos + std::countr_zero(static_cast<unsigned>(mask)) / 2;
        pos += 8;
    }
#else
    constexpr uint64_t kOnes = 0x0001000100010001ull;
    constexpr uint64_t kHighs = 0x8000800080008000ull;
    constexpr uint64_t kLt = 0x003C003C003C003Cull;
    while (pos + 4 <= limit) {
        uint64_t v;
        std::memcpy(&v, x + pos, sizeof v);
        uint64_t a = v ^ kLt;
        uint64_t found = (((v - kOnes) & ~v) | ((a - kOnes) & ~a)) & kHighs;
        if (found != 0) {
            // The lowest marked unit is exact (a borrow only disturbs the units above it).
            if constexpr (std::endian::native == std::endian::little)
                return pos + std::countr_zero(found) / 16;
            break;
        }
        pos += 4;
    }
#endif
    while (!Is(x[pos], kMarkupStop))
        ++pos;
    return pos;
}

// The end of a tag name from its first character: the next whitespace, '/', '>' or 0; with
// 'quotes' also at a quote.
inline int32_t ScanTagName(const char16_t* x, int32_t from, bool quotes) {
    const uint8_t stop = quotes ? (kNameEnd | kTagStop) : kNameEnd;
    // Every stop character lies at or below '>', so letters cost one comparison.
    for (char16_t c; (c = x[from]) > u'>' || !Is(c, stop);)
        ++from;
    return from;
}

// Whether n code units at a and b are equal.
inline bool SameUnits(const char16_t* a, const char16_t* b, int32_t n) {
    auto four = [](const char16_t* p) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    // Four to eight units (most names): the first four and the last four, which may overlap.
    if (n >= 4 && n <= 8) return four(a) == four(b) && four(a + n - 4) == four(b + n - 4);
    for (; n >= 4; a += 4, b += 4, n -= 4)
        if (four(a) != four(b)) return false;
    for (int32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace xml::detail
