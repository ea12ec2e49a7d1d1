// Stage 1: the masks of a chunk. The units are first packed to bytes with signed saturation, so
// that every unit above U+007F becomes 0x7F or 0x80 and matches none of the characters looked for.
#include "xml/stage1_masks.h"

#include <atomic>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace xml::detail {

namespace {

// The words from the one holding 'from' to n, unit by unit: the end of a chunk that fills no
// whole word.
void TailMasks(const char16_t* x, int32_t from, int32_t n, ChunkMasks& m) {
    for (int32_t w = from / kMaskBits; w * kMaskBits < n; ++w) {
        MaskWord lt = 0, stop = 0;
        for (int32_t i = w * kMaskBits, b = 0; i < n && b < kMaskBits; ++i, ++b) {
            const char16_t c = x[i];
            const MaskWord bit = MaskWord{1} << b;
            if (c == u'<') lt |= bit;
            if (c == u'<' || c == u'>' || c == u'"' || c == u'\'') stop |= bit;
        }
        m.lt[w] = lt;
        m.stop[w] = stop;
    }
}

// Cuts the chunk at its first 0 (the stage 1 loops only noticed that there is one) and sets the
// end bit.
int32_t Finish(const char16_t* x, int32_t n, bool zero, ChunkMasks& m) {
    if (zero)
        for (int32_t i = 0; i < n; ++i)
            if (x[i] == 0) {
                n = i;
                break;
            }
    const int32_t w = n / kMaskBits;
    const MaskWord below = (MaskWord{1} << (n % kMaskBits)) - 1;
    const MaskWord end = below + 1;
    m.lt[w] = (m.lt[w] & below) | end;
    m.stop[w] = (m.stop[w] & below) | end;
    return n;
}

#if defined(__SSE2__)
int32_t BuildMasksSse2(const char16_t* x, int32_t n, ChunkMasks& m) {
    // '<' | 2 == '>' | 2: one comparison finds both.
    const __m128i lt = _mm_set1_epi8('<'), angle = _mm_set1_epi8('>'), two = _mm_set1_epi8(2);
    const __m128i dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
    const __m128i zero = _mm_setzero_si128();
    __m128i zeros = zero;
    const int32_t words = n / kMaskBits;
    for (int32_t w = 0; w < words; ++w) {
        MaskWord l = 0, s = 0;
        for (int32_t b = 0; b < kMaskBits; b += 16) {
            const auto* at = reinterpret_cast<const __m128i*>(x + w * kMaskBits + b);
            const __m128i v = _mm_packs_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
            const __m128i isStop =
                _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, two), angle),
                             _mm_or_si128(_mm_cmpeq_epi8(v, dq), _mm_cmpeq_epi8(v, sq)));
            zeros = _mm_or_si128(zeros, _mm_cmpeq_epi8(v, zero));
            l |= static_cast<MaskWord>(
                     static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lt))))
                 << b;
            s |= static_cast<MaskWord>(static_cast<uint32_t>(_mm_movemask_epi8(isStop))) << b;
        }
        m.lt[w] = l;
        m.stop[w] = s;
    }
    TailMasks(x, words * kMaskBits, n, m);
    bool zero0 = _mm_movemask_epi8(zeros) != 0;
    for (int32_t i = words * kMaskBits; i < n; ++i)
        zero0 |= x[i] == 0;
    return Finish(x, n, zero0, m);
}

// The only code built for a processor beyond SSE2; it runs only where ActiveParsePath found AVX2.
__attribute__((target("avx2"))) int32_t BuildMasksAvx2(const char16_t* x, int32_t n,
                                                       ChunkMasks& m) {
    const __m256i lt = _mm256_set1_epi8('<'), angle = _mm256_set1_epi8('>');
    const __m256i two = _mm256_set1_epi8(2);
    const __m256i dq = _mm256_set1_epi8('"'), sq = _mm256_set1_epi8('\'');
    const __m256i zero = _mm256_setzero_si256();
    __m256i zeros = zero;
    const int32_t words = n / kMaskBits;
    for (int32_t w = 0; w < words; ++w) {
        MaskWord l = 0, s = 0;
        for (int32_t b = 0; b < kMaskBits; b += 32) {
            const auto* at = reinterpret_cast<const __m256i*>(x + w * kMaskBits + b);
            // The pack works within 128-bit lanes: the permutation puts the units back in order.
            const __m256i v = _mm256_permute4x64_epi64(
                _mm256_packs_epi16(_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1)), 0xD8);
            const __m256i isStop = _mm256_or_si256(
                _mm256_cmpeq_epi8(_mm256_or_si256(v, two), angle),
                _mm256_or_si256(_mm256_cmpeq_epi8(v, dq), _mm256_cmpeq_epi8(v, sq)));
            zeros = _mm256_or_si256(zeros, _mm256_cmpeq_epi8(v, zero));
            l |= static_cast<MaskWord>(
                     static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lt))))
                 << b;
            s |= static_cast<MaskWord>(static_cast<uint32_t>(_mm256_movemask_epi8(isStop))) << b;
        }
        m.lt[w] = l;
        m.stop[w] = s;
    }
    TailMasks(x, words * kMaskBits, n, m);
    bool zero0 = _mm256_movemask_epi8(zeros) != 0;
    for (int32_t i = words * kMaskBits; i < n; ++i)
        zero0 |= x[i] == 0;
    return Finish(x, n, zero0, m);
}
#endif

ParsePath Detect() {
    return ProcessorHasAvx2() ? ParsePath::kAvx2 : ParsePath::kSse2;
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

int32_t BuildMasks(const char16_t* x, int32_t n, ChunkMasks& m) {
#if defined(__SSE2__)
    if (ActiveParsePath() == ParsePath::kAvx2) return BuildMasksAvx2(x, n, m);
    return BuildMasksSse2(x, n, m);
#else
    TailMasks(x, 0, n, m);
    bool zero = false;
    for (int32_t i = 0; i < n; ++i)
        zero |= x[i] == 0;
    return Finish(x, n, zero, m);
#endif
}

}  // namespace xml::detail
