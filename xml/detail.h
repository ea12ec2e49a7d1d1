// Helpers shared by the engine's source files; not part of the public interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <vantrel/xml/xml_document.h>
#include "xml/char_classes.h"

namespace xml::detail {

// The level of a child's record: the parent's plus one. The field saturates instead of spilling
// into the flag bits.
inline uint32_t LevelBelow(uint32_t parentFlags) {
    const uint32_t level = parentFlags & ELEM_LEVEL_MASK;
    return level < ELEM_LEVEL_MASK ? level + 1 : ELEM_LEVEL_MASK;
}

// Where a node ending at `end` is followed, past nothing but whitespace, by markup or the end of
// the text: there; else `end`. New nodes go there, and copied markup takes that whitespace along.
inline int32_t OverSpaceToMarkup(const char16_t* x, int32_t end) {
    int32_t after = end;
    SkipWhitespace(x, after);
    return x[after] == u'<' || x[after] == 0 ? after : end;
}

// The scanner's current word or value as a view into its text: TokenText without the copy.
inline std::u16string_view TokenView(const TagScanner& s) {
    if (s.nameEnd < s.nameStart) return {};
    return {s.text + s.nameStart, static_cast<size_t>(s.nameEnd - s.nameStart + 1)};
}

// NameMatches for a name that is not terminated: the word equals the first characters of the
// name, and the name ends there or goes on with one of " =/[]".
bool WordMatchesName(const char16_t* word, int32_t wordLength, const char16_t* name,
                     int32_t nameLength, bool ignoreCase);

// out = Unescape(text, length), reusing out's buffer; the common value without references is
// copied as it is.
void AssignUnescaped(std::u16string& out, const char16_t* text, int32_t length);
// out += Unescape(text, length), without a string in between.
void AppendUnescaped(std::u16string& out, const char16_t* text, int32_t length);

// std::char_traits<char16_t>::length in blocks of eight units.
size_t TextLength(const char16_t* text);

// WritableNameLength, inline for the writer: every edit checks a name.
inline int32_t NameLength(const char16_t* name, bool element) {
    if (name == nullptr || name[0] == 0) return -1;
    if (element && !Is(name[0], kNameStart)) return -1;
    // Every refused character lies at or below ']': whitespace and <>/=&'"!? below 64 as bits of
    // a mask, [\] above.
    constexpr uint64_t kRefusedLow =
        (uint64_t{1} << ' ') | (uint64_t{1} << '\t') | (uint64_t{1} << '\n') |
        (uint64_t{1} << '\r') | (uint64_t{1} << '<') | (uint64_t{1} << '>') | (uint64_t{1} << '/') |
        (uint64_t{1} << '=') | (uint64_t{1} << '&') | (uint64_t{1} << '\'') | (uint64_t{1} << '"') |
        (uint64_t{1} << '!') | (uint64_t{1} << '?');
    const char16_t* p = name;
    for (char16_t c; (c = *p) != 0; ++p)
        if (c < 64 ? ((kRefusedLow >> c) & 1) != 0 : c >= u'[' && c <= u']') return -1;
    return static_cast<int32_t>(p - name);
}

// Units are mostly a few at a time here: up to 32 are copied as two overlapping blocks of a fixed
// size rather than by a call.
inline char16_t* CopyUnits(char16_t* to, const char16_t* from, size_t n) {
    if (n >= 4) {
        if (n <= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 4, from + n - 4, 8);
        } else if (n <= 16) {
            std::memcpy(to, from, 16);
            std::memcpy(to + n - 8, from + n - 8, 16);
        } else if (n <= 32) {
            std::memcpy(to, from, 32);
            std::memcpy(to + n - 16, from + n - 16, 32);
        } else {
            std::char_traits<char16_t>::copy(to, from, n);
        }
    } else if (n >= 2) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 2, from + n - 2, 4);
    } else if (n == 1) {
        *to = *from;
    }
    return to + n;
}
inline char16_t* CopyUnits(char16_t* to, std::u16string_view piece) {
    return CopyUnits(to, piece.data(), piece.size());
}
// The same for a piece of at most 8 units, such as an entity or the end of a tag.
inline char16_t* CopySmall(char16_t* to, std::u16string_view piece) {
    const char16_t* from = piece.data();
    const size_t n = piece.size();
    if (n >= 4) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 4, from + n - 4, 8);
    } else if (n >= 2) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 2, from + n - 2, 4);
    } else if (n == 1) {
        *to = *from;
    }
    return to + n;
}

// The length of Escape(text, flags), so that a caller can make room and escape straight into it.
size_t EscapedLength(std::u16string_view text, uint32_t flags);
// Escape(text, flags) written at `to`, which has room for EscapedLength units; returns the end.
char16_t* EscapeInto(char16_t* to, std::u16string_view text, uint32_t flags);

// A number as decimal text in a buffer of its own: no allocation, two digits per division, in
// 32 bits where the number fits (which a 32-bit build divides without a call).
class Decimal {
public:
    explicit Decimal(int64_t value)
        : Decimal(value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value)) {
        if (value < 0) digits_[--first_] = u'-';
    }
    explicit Decimal(int32_t value) : Decimal(static_cast<int64_t>(value)) {}
    explicit Decimal(uint64_t magnitude) {
        for (; magnitude > UINT32_MAX; magnitude /= 100)
            Pair(static_cast<uint32_t>(magnitude % 100));
        auto m = static_cast<uint32_t>(magnitude);
        for (; m >= 100; m /= 100)
            Pair(m % 100);
        if (m >= 10)
            Pair(m);
        else
            digits_[--first_] = static_cast<char16_t>(u'0' + m);
    }
    const char16_t* c_str() const { return digits_ + first_; }
    std::u16string_view view() const {
        return std::u16string_view(digits_ + first_, static_cast<size_t>(kEnd - first_));
    }

private:
    void Pair(uint32_t two) {
        static constexpr char kPairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        digits_[--first_] = static_cast<char16_t>(kPairs[2 * two + 1]);
        digits_[--first_] = static_cast<char16_t>(kPairs[2 * two]);
    }
    static constexpr int kEnd = 21;  // 20 digits and a sign at most
    char16_t digits_[kEnd + 1] = {};
    int first_ = kEnd;
};

// Asks the system to back a large buffer with huge pages before it is first written (no effect
// on small buffers, or where there is no such advice).
void AdviseLargeBuffer(void* data, size_t bytes);

// Room for n units in text, in a buffer advised as above when a new one is needed (the content
// is then dropped).
void ReserveText(std::u16string& text, size_t n);

// Room for n units in text, keeping its content (a grown buffer is advised as above).
void GrowText(std::u16string& text, size_t n);

// text = [from, from + n), into a buffer advised as above when a new one is needed.
void AssignText(std::u16string& text, const char16_t* from, size_t n);

// Index segments: uninitialised records, full segments aligned to a huge page where that helps.
// Throws std::bad_alloc as new does.
ElementRecord* AllocateSegment(int32_t records);
// A segment's first records kept at a new size (a new segment for nullptr); on failure it throws
// and the segment is unchanged.
ElementRecord* ResizeSegment(ElementRecord* segment, int32_t records);
void FreeSegment(ElementRecord* segment);
struct SegmentDeleter {
    void operator()(ElementRecord* segment) const { FreeSegment(segment); }
};

}  // namespace xml::detail
