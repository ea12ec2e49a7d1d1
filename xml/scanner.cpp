// Scanner primitives shared by the parser, navigation and editing: whitespace, words, name
// comparison, attributes and the decoding of references.
#include <cstring>
#include <string>

#include <vantrel/xml/xml_document.h>
#include "xml/char_classes.h"
#include "xml/detail.h"
#include "xml/tag_scan.h"

namespace xml {

using detail::Is;
using detail::IsSpace;

namespace {

char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
}

bool IsPathDelimiter(char16_t c) {
    return c == u' ' || c == u'=' || c == u'/' || c == u'[' || c == u']';
}

// Reads a number the way the C library's strtol does: leading whitespace, a sign, for base 16 an
// optional "0x", then digits up to the first other character. No digits reads as 0.
int64_t ReadNumber(const char16_t* p, const char16_t* end, int base) {
    while (p < end && IsSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == u'+' || *p == u'-')) negative = *p++ == u'-';
    if (base == 16 && end - p >= 3 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        char16_t c = p[2];
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))
            p += 2;
    }
    int64_t value = 0;
    for (; p < end; ++p) {
        int digit;
        if (*p >= u'0' && *p <= u'9')
            digit = *p - u'0';
        else if (base == 16 && *p >= u'a' && *p <= u'f')
            digit = *p - u'a' + 10;
        else if (base == 16 && *p >= u'A' && *p <= u'F')
            digit = *p - u'A' + 10;
        else
            break;
        if (value < (int64_t{1} << 40)) value = value * base + digit;  // saturates far out of range
    }
    return negative ? -value : value;
}

// One word of an attribute scan: a quoted string or an unquoted run.
struct AttrWord {
    bool found = false;
    bool quoted = false;
    char16_t first = 0;
};

#if defined(__GNUC__)
#define XML_HOT_INLINE inline __attribute__((always_inline))
#else
#define XML_HOT_INLINE inline
#endif

// Inlined into FindAttribute's loop, which calls it once per word.
XML_HOT_INLINE AttrWord ReadAttrWord(TagScanner& s, bool afterEquals, int32_t& skipStart,
                                     int32_t& skipCount) {
    AttrWord word;
    const char16_t* x = s.text;
    skipStart = s.position;
    SkipWhitespace(x, s.position);
    skipCount = s.position - skipStart;
    int32_t p = s.position;
    char16_t c = x[p];
    if (c == 0) return word;
    word.found = true;
    if (c == u'"' || c == u'\'') {
        int32_t q = p + 1;
        while (x[q] != 0 && x[q] != c)
            ++q;
        s.nameStart = p + 1;
        s.nameEnd = q - 1;
        s.flags |= SCAN_QUOTED;
        s.position = x[q] != 0 ? q + 1 : q;
        word.quoted = true;
        word.first = c;
        return word;
    }
    int32_t q = p;
    if (afterEquals) {
        while (x[q] != 0 && !IsSpace(x[q]) && x[q] != u'>')
            ++q;
    } else {
        while (!Is(x[q], detail::kAttrStop))
            ++q;
    }
    if (q == p) ++q;  // an empty run is taken as one character
    s.nameStart = p;
    s.nameEnd = q - 1;
    s.flags &= ~SCAN_QUOTED;
    s.position = q;
    word.first = c;
    return word;
}

}  // namespace

bool NextWord(TagScanner& s) {
    const char16_t* x = s.text;
    if (!SkipWhitespace(x, s.position)) {
        s.nameStart = s.position;
        s.nameEnd = s.position - 1;
        return false;
    }
    int32_t p = s.position;
    s.nameStart = p;
    if (Is(x[p], detail::kWordStop)) {
        ++p;
    } else {
        while (!Is(x[p], detail::kWordStop))
            ++p;
    }
    s.nameEnd = p - 1;
    s.position = p;
    return true;
}

bool NameMatches(const TagScanner& s, const char16_t* name) {
    if (name == nullptr) return false;
    int32_t length = s.nameEnd - s.nameStart + 1;
    return detail::WordMatchesName(s.text + s.nameStart, length < 0 ? 0 : length, name, -1,
                                   (s.flags & DOC_IGNORE_CASE) != 0);
}

namespace detail {

bool WordMatchesName(const char16_t* word, int32_t wordLength, const char16_t* name,
                     int32_t nameLength, bool ignoreCase) {
    if (!ignoreCase && nameLength >= 0) {
        if (wordLength > nameLength) return false;
        // Names are short: a loop beats a call to memcmp.
        for (int32_t i = 0; i < wordLength; ++i)
            if (word[i] != name[i]) return false;
        return wordLength == nameLength || IsPathDelimiter(name[wordLength]);
    }
    // nameLength < 0: the name is terminated by a 0.
    int32_t i = 0;
    for (; i < wordLength; ++i) {
        if (nameLength >= 0 ? i >= nameLength : name[i] == 0) return false;
        if (ignoreCase ? FoldCase(word[i]) != FoldCase(name[i]) : word[i] != name[i]) return false;
    }
    if (nameLength >= 0 ? i == nameLength : name[i] == 0) return true;
    return IsPathDelimiter(name[i]);
}

}  // namespace detail

std::u16string TokenText(const TagScanner& s) {
    return std::u16string(detail::TokenView(s));
}

namespace detail {

namespace {

struct Entity {
    const char16_t* name;
    int32_t length;
    char16_t value;
};
constexpr Entity kEntities[] = {{u"lt;", 3, u'<'},
                                {u"amp;", 4, u'&'},
                                {u"gt;", 3, u'>'},
                                {u"apos;", 5, u'\''},
                                {u"quot;", 5, u'"'}};

// Decodes the reference at p (an '&') into w; returns the units read, 0 when it does not decode
// (the '&' then stands for itself).
int32_t DecodeReference(const char16_t* p, const char16_t* end, char16_t*& w) {
    if (end - p >= 2 && p[1] == u'#') {
        const char16_t* semi = nullptr;
        for (const char16_t* q = p + 2; q < end && q <= p + 9; ++q)
            if (*q == u';') {
                semi = q;
                break;
            }
        if (semi == nullptr) return 0;
        const bool hex = p[2] == u'x';
        const int64_t cp = ReadNumber(p + (hex ? 3 : 2), semi, hex ? 16 : 10);
        // Only scalar values decode; zero, negative numbers, surrogates and values past
        // U+10FFFF stay as written.
        if (cp <= 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        if (cp > 0xFFFF) {
            *w++ = static_cast<char16_t>(0xD800 | ((cp - 0x10000) >> 10));
            *w++ = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            *w++ = static_cast<char16_t>(cp);
        }
        return static_cast<int32_t>(semi + 1 - p);
    }
    if (end - p < 2) return 0;
    // The first letter tells the five apart but for "amp;" and "apos;", which the second does.
    const Entity* e;
    switch (p[1]) {
        case u'l':
            e = &kEntities[0];
            break;
        case u'a':
            e = &kEntities[end - p >= 3 && p[2] == u'p' ? 3 : 1];
            break;
        case u'g':
            e = &kEntities[2];
            break;
        case u'q':
            e = &kEntities[4];
            break;
        default:
            return 0;
    }
    if (end - (p + 1) < e->length || !SameUnits(p + 2, e->name + 1, e->length - 1)) return 0;
    *w++ = e->value;
    return 1 + e->length;
}

const char16_t* FindAmpersand(const char16_t* p, const char16_t* end) {
    return FindEither(p, end, u'&', u'&');
}

// Decodes [text, end), its first '&' at amp, to w, which has room for end - text units (a
// reference is never shorter than what it decodes to); returns the end of what it wrote.
char16_t* DecodeInto(char16_t* w, const char16_t* text, const char16_t* amp, const char16_t* end) {
    w = CopyUnits(w, text, static_cast<size_t>(amp - text));
    for (const char16_t* p = amp; p < end;) {
        // p is at an '&'.
        const int32_t used = DecodeReference(p, end, w);
        if (used == 0) *w++ = *p;
        p += used == 0 ? 1 : used;
        const char16_t* next = FindAmpersand(p, end);
        w = CopyUnits(w, p, static_cast<size_t>(next - p));
        p = next;
    }
    return w;
}

// Appends [text, end) decoded, its first '&' at amp. Short values, the common case, are decoded on
// the stack and appended in one step; longer ones into room made in out, then trimmed.
void AppendDecoded(std::u16string& out, const char16_t* text, const char16_t* amp,
                   const char16_t* end) {
    const auto length = static_cast<size_t>(end - text);
    constexpr size_t kShort = 256;
    if (length <= kShort) {
        char16_t decoded[kShort];
        out.append(decoded, static_cast<size_t>(DecodeInto(decoded, text, amp, end) - decoded));
        return;
    }
    const size_t base = out.size();
    out.resize(base + length);
    char16_t* const first = out.data() + base;
    out.resize(base + static_cast<size_t>(DecodeInto(first, text, amp, end) - first));
}

}  // namespace

void AssignUnescaped(std::u16string& out, const char16_t* text, int32_t length) {
    const char16_t* end = text + length;
    const char16_t* amp = FindAmpersand(text, end);
    if (amp == end) {
        out.assign(text, static_cast<size_t>(length));
        return;
    }
    out.clear();
    AppendDecoded(out, text, amp, end);
}

void AppendUnescaped(std::u16string& out, const char16_t* text, int32_t length) {
    const char16_t* end = text + length;
    const char16_t* amp = FindAmpersand(text, end);
    if (amp == end)
        out.append(text, static_cast<size_t>(length));
    else
        AppendDecoded(out, text, amp, end);
}

}  // namespace detail

std::u16string Unescape(const char16_t* text, int32_t length) {
    std::u16string out;
    if (text == nullptr) return out;
    if (length < 0) length = static_cast<int32_t>(std::char_traits<char16_t>::length(text));
    const char16_t* end = text + length;
    const char16_t* amp = detail::FindAmpersand(text, end);
    if (amp == end) return std::u16string(text, static_cast<size_t>(length));  // one copy
    detail::AppendDecoded(out, text, amp, end);
    return out;
}

namespace {

// The search by name over the common shape of a tag: a plain tag name, then name='value' pairs
// (either quote, whitespace around '='), ending at '>', '/' or '?'. Returns false, leaving the
// scanner alone, at anything else (a bare attribute, an unquoted value, an unterminated quote, a
// quoted word where a name belongs); FindAttribute then takes the general way, which gives the
// same result on the shapes handled here.
// Blanks between the parts of a tag are most often one space or none: those cost one comparison.
XML_HOT_INLINE void SkipBlanks(const char16_t* x, int32_t& p) {
    if (x[p] > u' ') return;
    if (x[p] == u' ' && x[p + 1] > u' ') {
        ++p;
        return;
    }
    SkipWhitespace(x, p);
}

bool FindQuotedAttribute(TagScanner& s, const char16_t* name, bool ignoreCase, bool& found) {
    const char16_t* x = s.text;
    int32_t p = s.position;
    SkipWhitespace(x, p);
    // Every stop lies at or below '?', so letters cost one comparison; the others one bit test.
    static_assert(detail::NoneFrom(detail::kAttrStop, u'?' + 1));
    constexpr uint64_t kAttrStops = detail::LowBits(detail::kAttrStop);
    constexpr uint64_t kNameStops = kAttrStops | (uint64_t{1} << '"') | (uint64_t{1} << '\'');
    int32_t q = p;
    for (char16_t c; (c = x[q]) > u'?' || ((kNameStops >> c) & 1) == 0;)
        ++q;
    if (q == p || x[q] == u'"' || x[q] == u'\'') return false;
    for (;;) {
        const int32_t skip = q;
        p = q;
        SkipBlanks(x, p);
        const char16_t c = x[p];
        if (c == u'>' || c == u'/' || c == u'?') {
            s.nameStart = p;
            s.nameEnd = p;
            s.flags &= ~SCAN_QUOTED;
            s.position = skip;
            found = false;
            return true;
        }
        if (c == 0 || c == u'=' || c == u'"' || c == u'\'') return false;
        bool matched;
        if (!ignoreCase) {
            // The word against the name while it is read: equal units, then the rest of the word;
            // it matches when it ends with the name or where the name goes on with a delimiter.
            const char16_t* n = name;
            q = p;
            for (char16_t u; (u = x[q]) == *n && (u > u'?' || ((kAttrStops >> u) & 1) == 0);)
                ++q, ++n;
            const int32_t same = q;
            for (char16_t u; (u = x[q]) > u'?' || ((kAttrStops >> u) & 1) == 0;)
                ++q;
            matched = same == q && (*n == 0 || IsPathDelimiter(*n));
        } else {
            q = p;
            for (char16_t u; (u = x[q]) > u'?' || ((kAttrStops >> u) & 1) == 0;)
                ++q;
            matched = detail::WordMatchesName(x + p, q - p, name, -1, true);
        }
        const int32_t wordStart = p;
        p = q;
        SkipBlanks(x, p);
        if (x[p] != u'=') return false;
        ++p;
        SkipBlanks(x, p);
        const char16_t quote = x[p];
        if (quote != u'"' && quote != u'\'') return false;
        // Values can be long: in blocks where the text's end is known.
        if (s.limit > 0) {
            q = detail::FindUnitOrZero(x, p + 1, s.limit, quote);
        } else {
            for (q = p + 1; x[q] != quote && x[q] != 0;)
                ++q;
        }
        if (x[q] == 0) return false;
        if (matched) {
            s.nameStart = p + 1;
            s.nameEnd = q - 1;
            s.flags |= SCAN_QUOTED;
            s.position = q + 1;
            s.attributeStart = wordStart;
            s.attributeSkip = skip;
            found = true;
            return true;
        }
        ++q;
    }
}

}  // namespace

bool FindAttribute(TagScanner& s, const char16_t* name, int32_t index) {
    if (name != nullptr) {
        const bool ignoreCase = (s.flags & DOC_IGNORE_CASE) != 0;
        bool found = false;
        if (FindQuotedAttribute(s, name, ignoreCase, found)) return found;
    }
    int32_t skipStart = 0;
    int32_t skipCount = 0;
    AttrWord tag = ReadAttrWord(s, false, skipStart, skipCount);
    if (!tag.found) return false;

    // The name's length is taken once (case-sensitive compares use it).
    const bool ignoreCase = (s.flags & DOC_IGNORE_CASE) != 0;
    const int32_t nameLength = name != nullptr && !ignoreCase
                                   ? static_cast<int32_t>(std::char_traits<char16_t>::length(name))
                                   : -1;
    int32_t count = 0;
    bool matched = false;  // by name: the attribute was found, its value may follow
    bool afterEquals = false;
    int32_t matchStart = 0, matchEnd = -1, matchSkip = 0;
    auto ownName = [&]() {
        // The attribute has no value: the result is its own name.
        s.nameStart = matchStart;
        s.nameEnd = matchEnd;
        s.flags &= ~SCAN_QUOTED;
        s.position = matchEnd + 1;
        s.attributeStart = matchStart;
        s.attributeSkip = matchSkip;
        return true;
    };
    for (;;) {
        AttrWord word = ReadAttrWord(s, afterEquals, skipStart, skipCount);
        if (!word.found) return matched ? ownName() : false;
        if (afterEquals) {
            afterEquals = false;
            if (matched) {
                s.attributeStart = matchStart;
                s.attributeSkip = matchSkip;
                return true;
            }
            continue;
        }
        if (!word.quoted && word.first == u'=') {
            afterEquals = true;
            continue;
        }
        if (matched) return ownName();
        if (!word.quoted && (word.first == u'>' || word.first == u'/' || word.first == u'?')) {
            s.position = skipStart;
            return false;
        }
        if (word.quoted) continue;
        if (name != nullptr) {
            if (detail::WordMatchesName(s.text + s.nameStart, s.nameEnd - s.nameStart + 1, name,
                                        nameLength, ignoreCase)) {
                matched = true;
                matchStart = s.nameStart;
                matchEnd = s.nameEnd;
                matchSkip = skipStart;
            }
        } else if (count == index) {
            s.attributeStart = s.nameStart;
            s.attributeSkip = skipStart;
            return true;
        }
        ++count;
    }
}

}  // namespace xml
