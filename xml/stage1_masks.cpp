// Stage 1: the masks of a chunk. The units are first packed to bytes with signed saturation, so
// that every unit above U+007F becomes 0x7F or 0x80 and matches none of the characters looked for.
#include "xml/stage1_masks.h"

#include <atomic>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace xml::detail {

namespace {

// The units from 'from' to n one by one: the end of a chunk that fills no whole word.
void TailMasks(const char16_t* x, int32_t from, int32_t n, ChunkMasks& m) {
    for (int32_t w = from / kMaskBits; w * kMaskBits < n; ++w) {
        MaskWord lt = 0, gt = 0, quote = 0;
        for (int32_t i = w * kMaskBits, b = 0; i < n && b < kMaskBits; ++i, ++b) {
            const char16_t c = x[i];
            const MaskWord bit = MaskWord{1} << b;
            if (c == u'<' || c == 0) lt |= bit;
            if (c == u'>') gt |= bit;
            if (c == u'"' || c == u'\'') quote |= bit;
        }
        m.lt[w] = lt;
        m.gt[w] = gt;
        m.quote[w] = quote;
    }
}

#if defined(__SSE2__)
void BuildMasksSse2(const char16_t* x, int32_t n, ChunkMasks& m) {
    const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), zero = _mm_setzero_si128();
    const __m128i dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
    const int32_t words = n / kMaskBits;
    for (int32_t w = 0; w < words; ++w) {
        MaskWord l = 0, g = 0, q = 0;
        for (int32_t b = 0; b < kMaskBits; b += 16) {
            const auto* at = reinterpret_cast<const __m128i*>(x + w * kMaskBits + b);
            const __m128i v = _mm_packs_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
            l |= static_cast<MaskWord>(static_cast<uint32_t>(_mm_movemask_epi8(
                     _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, zero)))))
                 << b;
            g |= static_cast<MaskWord>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, gt))))
                 << b;
            q |= static_cast<MaskWord>(static_cast<uint32_t>(_mm_movemask_epi8(
                     _mm_or_si128(_mm_cmpeq_epi8(v, dq), _mm_cmpeq_epi8(v, sq)))))
                 << b;
        }
        m.lt[w] = l;
        m.gt[w] = g;
        m.quote[w] = q;
    }
    TailMasks(x, words * kMaskBits, n, m);
}

// The only code built for a processor beyond SSE2; it runs only where ActiveParsePath found AVX2.
__attribute__((target("avx2"))) void BuildMasksAvx2(const char16_t* x, int32_t n,
                                                    ChunkMasks& m) {
    const __m256i lt = _mm256_set1_epi8('<'), gt = _mm256_set1_epi8('>');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i dq = _mm256_set1_epi8('"'), sq = _mm256_set1_epi8('\'');
    const int32_t words = n / kMaskBits;
    for (int32_t w = 0; w < words; ++w) {
        MaskWord l = 0, g = 0, q = 0;
        for (int32_t b = 0; b < kMaskBits; b += 32) {
            const auto* at = reinterpret_cast<const __m256i*>(x + w * kMaskBits + b);
            // The pack works within 128-bit lanes: the permutation puts the units back in order.
            const __m256i v = _mm256_permute4x64_epi64(
                _mm256_packs_epi16(_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1)), 0xD8);
            l |= static_cast<MaskWord>(static_cast<uint32_t>(_mm256_movemask_epi8(
                     _mm256_or_si256(_mm256_cmpeq_epi8(v, lt), _mm256_cmpeq_epi8(v, zero)))))
                 << b;
            g |= static_cast<MaskWord>(
                     static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, gt))))
                 << b;
            q |= static_cast<MaskWord>(static_cast<uint32_t>(_mm256_movemask_epi8(
                     _mm256_or_si256(_mm256_cmpeq_epi8(v, dq), _mm256_cmpeq_epi8(v, sq)))))
                 << b;
        }
        m.lt[w] = l;
        m.gt[w] = g;
        m.quote[w] = q;
    }
    TailMasks(x, words * kMaskBits, n, m);
}
#endif

ParsePath Detect() {
#if defined(__SSE2__)
    if (ProcessorHasAvx2()) return ParsePath::kAvx2;
#endif
    return ParsePath::kSse2;
}

std::atomic<ParsePath>& Active() {
    static std::atomic<ParsePath> path{Detect()};
    return path;
}

}  // namespace

bool ProcessorHasAvx2() {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

ParsePath ActiveParsePath() {
    return Active().load(std::memory_order_relaxed);
}

bool ForceParsePath(ParsePath path) {
    if (path == ParsePath::kAvx2 && !ProcessorHasAvx2()) return false;
    Active().store(path, std::memory_order_relaxed);
    return true;
}

void BuildMasks(const char16_t* x, int32_t n, ChunkMasks& m) {
#if defined(__SSE2__)
    if (ActiveParsePath() == ParsePath::kAvx2)
        BuildMasksAvx2(x, n, m);
    else
        BuildMasksSse2(x, n, m);
#else
    TailMasks(x, 0, n, m);
#endif
}

}  // namespace xml::detail
