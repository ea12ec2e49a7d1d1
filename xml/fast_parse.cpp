// Stage 2 of the parser's fast path: the tree builder driven by the masks of stage 1. It walks
// the '<' bits and takes the common tokens itself: start tags (attributes included, a quote that
// opens a value jumping to its closing quote), empty elements, and end tags that close the
// innermost element as "</name>". Character data between them is never read. Everything else (comments,
// processing instructions, CDATA, document types, ill-formed or unusual tags, a 0, a tag that
// crosses the end of the text) goes to the exact loop, one token at a time, with the open
// elements as they stand; both build the same records and messages.
#include <algorithm>
#include <bit>

#include "xml/builder.h"
#include "xml/char_classes.h"
#include "xml/stage1_masks.h"
#include "xml/tag_scan.h"

namespace xml {

namespace {

using detail::ChunkMasks;
using detail::kMaskBits;
using detail::MaskWord;

// The first set bit at or after 'from', or n when there is none before n.
inline int32_t NextBit(const MaskWord* m, int32_t from, int32_t n) {
    if (from >= n) return n;
    auto w = static_cast<uint32_t>(from) / kMaskBits;
    MaskWord bits = m[w] & (~MaskWord{0} << (static_cast<uint32_t>(from) % kMaskBits));
    while (bits == 0) {
        if (static_cast<int32_t>(++w * kMaskBits) >= n) return n;
        bits = m[w];
    }
    return std::min(n, static_cast<int32_t>(w * kMaskBits) + std::countr_zero(bits));
}

constexpr int32_t kHandOver = -1;  // the token goes to the exact loop
constexpr int32_t kCrosses = -2;   // the token runs past the chunk

// The '>' that ends a start tag whose name ends at 'nameEnd' (whitespace or '/'), '<' at 'lt':
// the first one outside a quoted value. Offsets are relative to the chunk c of n units.
inline int32_t StartTagEnd(const char16_t* c, const ChunkMasks& m, int32_t lt, int32_t nameEnd,
                           int32_t n) {
    int32_t g = NextBit(m.gt, nameEnd, n);
    int32_t q = NextBit(m.quote, nameEnd, n);
    while (q < g) {
        if (detail::OpensValue(c, q, lt + 2)) {
            int32_t close = q;
            do
                close = NextBit(m.quote, close + 1, n);
            while (close < n && c[close] != c[q]);
            if (close >= n) return kCrosses;
            if (close > g) g = NextBit(m.gt, close + 1, n);
            q = NextBit(m.quote, close + 1, n);
        } else {
            q = NextBit(m.quote, q + 1, n);
        }
    }
    if (g >= n) return kCrosses;
    // A '<' or a 0 inside the tag: rare enough to leave to the exact loop.
    if (NextBit(m.lt, lt + 1, n) < g) return kHandOver;
    return g;
}

}  // namespace

bool CXmlDocument::BuildFast(Builder& b) {
    if (detail::ActiveParsePath() == detail::ParsePath::kExact) return false;
    const char16_t* x = b.x;
    TagScanner& s = b.s;
    ChunkMasks m;
    int32_t base = s.position;
    while (base < b.limit) {
        const int32_t n = std::min(b.limit - base, detail::kChunkUnits);
        const char16_t* c = x + base;
        detail::BuildMasks(c, n, m);
        int32_t i = 0;
        for (;;) {
            const int32_t lt = NextBit(m.lt, i, n);
            if (lt >= n) {
                i = n;
                break;
            }
            const char16_t c1 = c[lt + 1];
            int32_t end = kHandOver;
            if (c[lt] == u'<' && detail::Is(c1, detail::kNameStart)) {
                int32_t j = lt + 1;
                for (char16_t u; (u = c[j]) > u'>' || !detail::Is(u, detail::kNameEnd | detail::kTagStop);)
                    ++j;
                if (j >= n)
                    end = kCrosses;
                else if (c[j] == u'>')
                    end = j;
                else if (c[j] != 0 && detail::Is(c[j], detail::kNameEnd))
                    end = StartTagEnd(c, m, lt, j, n);
                if (end >= 0) {
                    b.AddElement(base + lt, end - lt + 1, j - (lt + 1),
                                 detail::IsEmptyElementTag(c, j, end));
                    i = end + 1;
                    continue;
                }
            } else if (c[lt] == u'<' && c1 == u'/' && !b.stack.entries.empty()) {
                const auto& top = b.stack.entries.back();
                const int32_t at = lt + 2 + top.nameLength;
                if (at >= n) {
                    end = kCrosses;
                } else if (c[at] == u'>' && at - lt + 1 <= MAX_END_TAG_LENGTH &&
                           detail::SameUnits(c + lt + 2, x + Rec(top.element).start + 1,
                                             top.nameLength)) {
                    const Handle e = top.element;
                    b.CloseInnermost(e, Rec(e).length, base + lt, at - lt + 1);
                    i = at + 1;
                    continue;
                }
            }
            if (end == kCrosses && lt > 0) {
                // The next chunk starts at this token.
                i = lt;
                break;
            }
            s.position = base + lt;
            if (!b.Step()) return true;
            i = s.position - base;
            if (i >= n) break;
        }
        base += i;
    }
    s.position = base;
    while (b.Step()) {
    }
    return true;
}

}  // namespace xml
