// Stage 2 of the parser's fast path: the tree builder driven by the masks of stage 1. It walks
// the '<' bits and takes the common tokens itself: start tags (attributes included, a quote that
// opens a value jumping to its closing quote), empty elements, and end tags that close the
// innermost element as "</name>". Character data between them is never read. Everything else
// (comments, processing instructions, CDATA, document types, ill-formed or unusual tags, a 0, a
// tag longer than a chunk) goes to the exact loop, one token at a time, with the open elements
// as they stand; both build the same records and messages.
#include <algorithm>
#include <bit>

#include "xml/builder.h"
#include "xml/char_classes.h"
#include "xml/stage1_masks.h"
#include "xml/tag_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xml {

namespace {

using detail::ChunkMasks;
using detail::kMaskBits;
using detail::MaskWord;

// The first set bit at or after 'from' (at most the chunk's end, whose bit is always set).
inline int32_t NextBit(const MaskWord* m, int32_t from) {
    auto w = static_cast<uint32_t>(from) / kMaskBits;
    MaskWord bits = m[w] & (~MaskWord{0} << (static_cast<uint32_t>(from) % kMaskBits));
    while (bits == 0)
        bits = m[++w];
    return static_cast<int32_t>(w * kMaskBits) + std::countr_zero(bits);
}

// The index size to grow to when a parse that has taken 'done' of its 'total' units has used up
// every record: the records so far extrapolated over the rest with a little room, so that a
// uniform document moves its records once instead of at every half again. Never more than the
// rest could hold (an element takes at least four units), never less than a quarter more.
int32_t GrowTarget(int32_t used, int32_t made, int32_t done, int32_t total) {
    const int64_t rest = total - done;
    int64_t more = done > 0 ? static_cast<int64_t>(made) * rest / done : rest / 4;
    more = std::min(more + more / 32 + 64, rest / 4 + 64);
    const int64_t n = std::max<int64_t>(used + more, used + used / 4 + 1);
    return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

constexpr int32_t kHandOver = -1;  // the token goes to the exact loop
constexpr int32_t kCrosses = -2;   // the token runs past the chunk

// The set bits of a mask one after another from a position: the current word stays in a
// register, so that the next bit costs a count and a clear.
class BitCursor {
public:
    BitCursor(const MaskWord* m, int32_t from)
        : m_(m),
          w_(static_cast<uint32_t>(from) / kMaskBits),
          bits_(m[w_] & (~MaskWord{0} << (static_cast<uint32_t>(from) % kMaskBits))) {}
    // The next set bit (at most the chunk's end, whose bit is always set).
    int32_t Next() {
        while (bits_ == 0)
            bits_ = m_[++w_];
        const int32_t at = static_cast<int32_t>(w_ * kMaskBits) + std::countr_zero(bits_);
        bits_ &= bits_ - 1;
        return at;
    }

private:
    const MaskWord* m_;
    uint32_t w_;
    MaskWord bits_;
};

// The '>' that ends a start tag whose name ends at 'nameEnd' (whitespace or '/'), '<' at 'lt':
// the first one outside a quoted value. Offsets are relative to the chunk c of n units.
inline int32_t StartTagEnd(const char16_t* c, const ChunkMasks& m, int32_t lt, int32_t nameEnd,
                           int32_t n) {
    BitCursor stops(m.stop, nameEnd);
    for (;;) {
        int32_t k = stops.Next();
        if (k >= n) return kCrosses;
        const char16_t u = c[k];
        if (u == u'>') return k;
        // A '<' inside a tag: rare enough to leave to the exact loop.
        if (u == u'<') return kHandOver;
        // Usually the quote follows "name=" directly. Such an '=' lies past the unit that ends
        // the name (whitespace or '/'), so the unit before it is tracked as well.
        const bool opens =
            c[k - 1] == u'=' ? c[k - 2] != u'=' : detail::OpensValue(c, k, lt + 2);
        if (opens) {
            do
                k = stops.Next();
            while (k < n && c[k] != u);
            if (k >= n) return kCrosses;
            // The tag usually ends right after its last value: a predicted test on the units
            // instead of another bit search on the path from tag to tag. c[k + 1] is readable,
            // at most the text's closing 0.
            const char16_t after = c[k + 1];
            if (after == u'>') {
                if (k + 1 < n) return k + 1;
            } else if (after == u'/' && c[k + 2] == u'>' && k + 2 < n) {
                return k + 2;
            }
        }
    }
}

// Whether the end tag whose '<' is at lt and whose name's nameLength units run up to 'at' (within
// the chunk) is "</name>" exactly, for the element named at 'name'.
inline bool EndTagCloses(const char16_t* c, int32_t lt, int32_t at, const char16_t* name,
                         int32_t nameLength) {
    return c[at] == u'>' && at - lt + 1 <= MAX_END_TAG_LENGTH &&
           detail::SameUnits(c + lt + 2, name, nameLength);
}

// The '>' that ends a processing instruction (terminator "?>", length 2) or a comment ("-->",
// length 3) scanned from 'from', as ScanTerminator finds it: preceded by the rest of the
// terminator and at a text offset above the terminator's length.
[[gnu::noinline]] int32_t TerminatorEnd(const char16_t* c, const ChunkMasks& m, int32_t base,
                                        int32_t from, int32_t length, int32_t n) {
    if (from > n) return kCrosses;  // the opening itself runs past the chunk
    const char16_t before = length == 2 ? u'?' : u'-';
    BitCursor stops(m.stop, from);
    for (;;) {
        const int32_t k = stops.Next();
        if (k >= n) return kCrosses;
        if (c[k] == u'>' && base + k > length && c[k - 1] == before &&
            (length == 2 || c[k - 2] == before))
            return k;
    }
}

}  // namespace

bool CXmlDocument::BuildFast(Builder& b) {
    if (detail::ActiveParsePath() == detail::ParsePath::kExact) return false;
    TagScanner& s = b.s;
    using Entry = OpenStack::Entry;

    // The builder's state in locals, which stores into records cannot alias: written back before
    // the exact loop takes a token, read again after. Few of them, as the loop is short of
    // registers (more so on a 32-bit build).
    Handle cur, pLast;
    ElementRecord* curRec;  // Rec(cur)
    uint32_t level;         // the next element's level before saturation: base level + depth
    // Records up to fastEnd come from the never-used tail of one segment; next is Rec(used).
    int32_t used, usedBefore, fastEnd;
    ElementRecord* next;
    Entry *top, *slotsEnd;              // one past the innermost open element; the slots' end
    auto load = [&] {
        cur = b.cur, pLast = b.pLast, level = b.baseLevel + b.depth;
        curRec = &Rec(cur);
        used = usedBefore = used_;
        fastEnd = freeList_ == 0 ? std::min(capacity_, (used | 0xFFFF) + 1) : used;
        next = used < fastEnd ? &Rec(used) : nullptr;
        top = b.stack.slots.data() + b.stack.count;
        slotsEnd = b.stack.slots.data() + b.stack.slots.size();
    };
    auto store = [&] {
        // The records from usedBefore on were made here, the first of them first.
        if (b.first == 0 && used != usedBefore) b.first = usedBefore;
        b.cur = cur, b.pLast = pLast, b.depth = level - b.baseLevel;
        used_ = used;
        b.stack.count = static_cast<size_t>(top - b.stack.slots.data());
    };
    load();
    const int32_t firstUsed = used_;

    ChunkMasks m;
    int32_t base = s.position;
    const int32_t start = base;
    while (base < b.limit) {
        const char16_t* c = b.x + base;
        const int32_t units = std::min(b.limit - base, detail::kChunkUnits);
        const int32_t n = detail::BuildMasks(c, units, m);
        if (n == 0) break;  // a 0 ends the text here
        int32_t i = 0;
        for (;;) {
            // Markup often follows markup directly: the test on the unit, a branch that is
            // predicted, keeps the mask search off the chain of loads from token to token. Here
            // i <= n, and a '<' at n (the next chunk's) gives n, as the search would.
            const int32_t lt = c[i] == u'<' ? i : NextBit(m.lt, i);
            if (lt >= n) {
                i = n;
                break;
            }
            const char16_t c1 = c[lt + 1];
            int32_t end = kHandOver;
            // Most names start with a lower-case letter: every unit above '`' starts a name, and
            // the table is read only for the rest.
            if (c1 > 0x60 || detail::Is(c1, detail::kNameStart)) {
                // The name's end: sixteen units one by one before the blocks, as in the exact
                // loop: namespaced and compound names often run past eight, and a block costs a
                // longer chain than the comparisons it saves.
                const int32_t j = detail::ScanTagNameFast(c, lt + 2, n);
                if (j >= n)
                    end = kCrosses;
                else if (c[j] == u'>')
                    end = j;
                else if (detail::Is(c[j], detail::kNameEnd))
                    end = StartTagEnd(c, m, lt, j, n);
                if (end >= 0 && used < fastEnd) {
                    // As Builder::AddElement, for a record from the never-used tail.
                    const Handle h = used++;
                    ElementRecord& r = *next++;
                    r.next = 0;
                    r.parent = cur;
                    r.firstChild = 0;
                    const uint32_t flags = std::min<uint32_t>(level, ELEM_LEVEL_MASK);
                    Handle& last = top == b.stack.slots.data() ? pLast : curRec->length;
                    if (last != 0) {
                        Rec(last).next = h;
                        r.prev = last;
                        r.flags = flags;
                    } else {
                        curRec->firstChild = h;
                        r.prev = h;
                        r.flags = ELEM_FIRST_CHILD | flags;
                    }
                    last = h;
                    r.start = base + lt;
                    r.tagLengths = static_cast<uint32_t>(end - lt + 1);
                    // A name holds no '/': a tag ending "/>" ends past its name.
                    if (c[end - 1] == u'/' && detail::IsEmptyElementTag(c, j, end)) {
                        r.length = end - lt + 1;
                        i = end + 1;
                        continue;
                    }
                    // An element of character data alone, the commonest of all
                    // ("<name>text</name>"), closes here as the end-tag path below would close
                    // it: nothing is pushed and popped. Markup right after a start tag is a
                    // child more often than not, and is left to the loop.
                    const int32_t nameLength = j - (lt + 1);
                    if (c[end + 1] != u'<') {
                        const int32_t close = NextBit(m.lt, end + 1);
                        const int32_t at = close + 2 + nameLength;
                        if (at < n && c[close + 1] == u'/' &&
                            EndTagCloses(c, close, at, c + lt + 1, nameLength)) {
                            r.length = base + at + 1 - r.start;
                            r.SetEndTagLength(at - close + 1);
                            i = at + 1;
                            continue;
                        }
                    }
                    ++level;
                    cur = h;
                    curRec = &r;
                    r.length = 0;  // no last child yet
                    if (top == slotsEnd) {
                        const size_t count = b.stack.slots.size();
                        b.stack.Grow();
                        top = b.stack.slots.data() + count;
                        slotsEnd = b.stack.slots.data() + b.stack.slots.size();
                    }
                    *top++ = {h, nameLength};
                    i = end + 1;
                    continue;
                }
            } else if (c1 == u'/' && top != b.stack.slots.data()) {
                const int32_t nameLength = top[-1].nameLength;
                const int32_t at = lt + 2 + nameLength;
                if (at >= n) {
                    end = kCrosses;
                } else {
                    ElementRecord& r = *curRec;  // the innermost open element
                    if (EndTagCloses(c, lt, at, c + (r.start + 1 - base), nameLength)) {
                        // As Builder::CloseInnermost.
                        const Handle last = r.length;
                        r.length = base + at + 1 - r.start;
                        r.SetEndTagLength(at - lt + 1);
                        if (last != 0) Rec(r.firstChild).prev = last;
                        // The parent from the stack rather than from the record: the stack's
                        // address is known early, so a run of end tags does not wait on a chain
                        // of record loads.
                        --level;
                        --top;
                        cur = top != b.stack.slots.data() ? top[-1].element : b.p;
                        curRec = &Rec(cur);
                        i = at + 1;
                        continue;
                    }
                }
            } else if (c1 == u'?' || (c1 == u'!' && c[lt + 2] == u'-' && c[lt + 3] == u'-'))
                [[unlikely]] {
                // A processing instruction or a comment makes no record: only its end is looked
                // for, as NextToken does: the first '>' after "?" or "--" past the opening.
                end =
                    TerminatorEnd(c, m, base, c1 == u'?' ? lt + 2 : lt + 4, c1 == u'?' ? 2 : 3, n);
                if (end >= 0) {
                    i = end + 1;
                    continue;
                }
            }
            if (end == kCrosses && lt > 0) {
                // The next chunk starts at this token.
                i = lt;
                break;
            }
            store();
            // Off the path from tag to tag: a check there costs more than it saves.
            if (end >= 0 && used == capacity_ && freeList_ == 0)
                Reserve(GrowTarget(used, used - firstUsed, base + lt - start, b.limit - start));
            s.position = base + lt;
            const bool more = b.Step();
            load();
            if (!more) return true;
            i = s.position - base;
            if (i >= n) break;
        }
        // After the chunk's tokens, not before: the copy's stores would push the chunk out of
        // the first-level cache.
        b.CopyUpTo(base + units);
        base += i;
    }
    store();
    s.position = base;
    while (b.Step()) {
    }
    return true;
}

}  // namespace xml
