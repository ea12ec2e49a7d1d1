// Character classes of the scanners: one table lookup per code unit. Every unit at or above 0x80
// shares entry 0x80 (none of them is a delimiter; all may start a name).
#pragma once

#include <array>
#include <cstdint>

namespace xml::detail {

enum CharClass : uint8_t {
    kSpace = 1,       // space, tab, line feed, carriage return
    kTextStop = 2,    // '<', '>', 0: where a run of character data may end
    kMarkupStop = 4,  // '<', 0: where the builder's skip over character data stops
    kTagStop = 8,     // '"', '\'', '>', 0: what the start-tag scan has to look at
    kNameEnd = 16,    // whitespace, '/', '>', 0: end of a tag name in the tokenizer
    kWordStop = 32,   // whitespace, '<', '>', '=', '\\', '/', '?', '!', 0: end of a word
    kNameStart = 64,  // 'A'-'Z', 'a'-'z', '_', ':', above U+0060: may follow '<' in a start tag
    kAttrStop = 128,  // whitespace, '=', '>', '/', '?', 0: end of an unquoted attribute word
};

constexpr bool IsSpaceChar(unsigned c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr std::array<uint8_t, 129> BuildCharClasses() {
    std::array<uint8_t, 129> table{};
    for (unsigned c = 0; c < 129; ++c) {
        uint8_t bits = 0;
        if (IsSpaceChar(c)) bits |= kSpace | kNameEnd | kWordStop | kAttrStop;
        if (c == '<' || c == '>' || c == 0) bits |= kTextStop;
        if (c == '<' || c == 0) bits |= kMarkupStop | kWordStop;
        if (c == '"' || c == '\'' || c == '>' || c == 0) bits |= kTagStop;
        if (c == '/' || c == '>' || c == 0) bits |= kNameEnd;
        if (c == '>' || c == '=' || c == '\\' || c == '/' || c == '?' || c == '!')
            bits |= kWordStop;
        if ((c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c > 0x60) bits |= kNameStart;
        if (c == '=' || c == '>' || c == '/' || c == '?' || c == 0) bits |= kAttrStop;
        table[c] = bits;
    }
    return table;
}

inline constexpr std::array<uint8_t, 129> kCharClasses = BuildCharClasses();

// The members of a class below 64 as the bits of a word, for scans that test a unit with one
// shift once it is known to lie below 64.
constexpr uint64_t LowBits(uint8_t mask) {
    uint64_t bits = 0;
    for (unsigned c = 0; c < 64; ++c)
        if ((kCharClasses[c] & mask) != 0) bits |= uint64_t{1} << c;
    return bits;
}

// Whether no member of a class lies at or above 'from'.
constexpr bool NoneFrom(uint8_t mask, unsigned from) {
    for (unsigned c = from; c < 129; ++c)
        if ((kCharClasses[c] & mask) != 0) return false;
    return true;
}

inline uint8_t ClassOf(char16_t c) {
    return kCharClasses[c < 0x80 ? c : 0x80];
}
inline bool Is(char16_t c, uint8_t mask) {
    return (ClassOf(c) & mask) != 0;
}
inline bool IsSpace(char16_t c) {
    return IsSpaceChar(c);
}

}  // namespace xml::detail
