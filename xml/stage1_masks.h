// Stage 1 of the parser's fast path: one bit per code unit of a chunk of the text, in words as
// wide as a register ('<' or 0, '>', and either quote), so that stage 2 (fast_parse.cpp) finds
// markup with bit operations instead of reading every unit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xml::detail {

// 32-bit words on a 32-bit build: 64-bit shifts and counts there cost several instructions each.
using MaskWord = uintptr_t;
inline constexpr int32_t kMaskBits = static_cast<int32_t>(sizeof(MaskWord) * 8);
// Units per chunk: the three masks (6 KiB) stay in the first-level cache with the chunk's text.
inline constexpr int32_t kChunkUnits = 16384;
inline constexpr int32_t kChunkWords = kChunkUnits / kMaskBits;

struct ChunkMasks {
    MaskWord lt[kChunkWords + 1];  // '<' and 0 (a 0 ends the text for the exact loop)
    MaskWord gt[kChunkWords + 1];
    MaskWord quote[kChunkWords + 1];  // '"' and '\''
};

// Which code builds the masks, or none: kExact keeps the parser on the exact loop alone.
enum class ParsePath { kExact, kSse2, kAvx2 };

// The path parses take: the widest the processor runs, chosen once.
ParsePath ActiveParsePath();
// For tests: forces a path; false (and no change) if the processor cannot run it.
bool ForceParsePath(ParsePath path);
bool ProcessorHasAvx2();

// The masks of n units at x (0 < n <= kChunkUnits); bits past n are clear, as is the word after
// the last one.
void BuildMasks(const char16_t* x, int32_t n, ChunkMasks& m);

}  // namespace xml::detail
