// Stage 1 of the parser's fast path: one bit per code unit of a chunk of the text, in words as
// wide as a register, so that stage 2 (fast_parse.cpp) finds markup with bit operations instead
// of reading every unit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xml::detail {

// 32-bit words on a 32-bit build: 64-bit shifts and counts there cost several instructions each.
using MaskWord = uintptr_t;
inline constexpr int32_t kMaskBits = static_cast<int32_t>(sizeof(MaskWord) * 8);
// Units per chunk: the two masks (4 KiB) stay in the first-level cache with the chunk's text.
inline constexpr int32_t kChunkUnits = 16384;
inline constexpr int32_t kChunkWords = kChunkUnits / kMaskBits;

// Each mask also has the bit of the chunk's end set, so that a search needs no bound.
struct ChunkMasks {
    MaskWord lt[kChunkWords + 1];    // '<'
    MaskWord stop[kChunkWords + 1];  // '<', '>' and quotes: what a start tag's scan looks at
};

// Which code builds the masks, or none: kExact keeps the parser on the exact loop alone.
enum class ParsePath { kExact, kSse2, kAvx2 };

// The path parses take: the widest the processor runs, chosen once.
ParsePath ActiveParsePath();
// For tests: forces a path; false (and no change) if the processor cannot run it.
bool ForceParsePath(ParsePath path);
bool ProcessorHasAvx2();

// The masks of the units at x up to the first 0 or n units (0 < n <= kChunkUnits), whichever
// comes first; returns that count. A 0 ends the text for the parser, so stage 2 never meets one.
int32_t BuildMasks(const char16_t* x, int32_t n, ChunkMasks& m);

}  // namespace xml::detail
