// Value encoders of the writer: entity escaping, CDATA wrapping, base64 and node markup.
#include <bit>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <vantrel/xml/xml_document.h>
#include "xml/char_classes.h"
#include "xml/detail.h"

namespace xml {

namespace {

// Characters that may follow '&' to open a reference: a letter, '#' (numeric references, whose
// digits then pass IsRefChar), '_', ':' or any unit above 0x7F.
bool IsRefStart(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'#' || c == u'_' ||
           c == u':' || c > 0x7F;
}

bool IsRefChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u':' || c == u'-' || c == u'.' || c > 0x7F;
}

// Length of the reference at text[i] ('&' through ';'), or 0 when none begins there.
size_t ReferenceLength(std::u16string_view text, size_t i) {
    // Example: at "&amp;x" with i = 0, j stops on ';' at 4, so the length is 4 - 0 + 1 = 5.
    // Without a ';' before a unit that no reference holds, or before the end, the result is 0 and
    // the '&' is escaped.
    size_t j = i + 1;
    if (j >= text.size() || !IsRefStart(text[j])) return 0;
    for (++j; j < text.size() && IsRefChar(text[j]); ++j) {
    }
    return j < text.size() && text[j] == u';' ? j - i + 1 : 0;
}

// The digit for each 6-bit value 0..63 is at that index.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kBase64. Because '=' yields 0, a padded group still shifts its real digits into the
// right bits.
int Base64Digit(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+') return 62;
    if (c == u'/') return 63;
    return 0;  // '=' and any other character
}

}  // namespace

namespace detail {

namespace {

// Bit c is set for each character c that is escaped. '<' (60), '&' (38) and '>' (62) are all below
// 64, so one 64-bit word holds the set.
constexpr uint64_t kEscapedPlain =
    (uint64_t{1} << '<') | (uint64_t{1} << '&') | (uint64_t{1} << '>');
// Adds '\'' (39) and '"' (34) for WRITE_ESCAPE_QUOTES.
constexpr uint64_t kEscapedQuotes = kEscapedPlain | (uint64_t{1} << '\'') | (uint64_t{1} << '"');

// Every escaped character lies below 64: the others cost one comparison.
inline bool Escaped(char16_t c, uint64_t set) {
    return c < 64 && ((set >> c) & 1) != 0;
}

#if defined(__SSE2__)
// One bit pair per unit of v that Escape replaces: '<' and '>' are the units whose value with bit
// 1 set is '>', '&' and '\'' those whose value with bit 0 set is '\''.
template <bool kQuotes>
inline int EscapedMask(__m128i v) {
    // For '<' (0x3C) and '>' (0x3E), v | 2 == 0x3E, and no other value gives 0x3E.
    __m128i hit = _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(2)), _mm_set1_epi16(u'>'));
    if constexpr (kQuotes) {
        hit = _mm_or_si128(
            hit, _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(1)), _mm_set1_epi16(u'\'')));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, _mm_set1_epi16(u'"')));
    } else {
        hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, _mm_set1_epi16(u'&')));
    }
    // movemask takes one bit per byte, so each 16-bit unit that matches sets two adjacent bits.
    return _mm_movemask_epi8(hit);
}
#endif

// The first unit of [p, end) that Escape replaces, or end. With SSE2 eight units are compared at
// once: a value of four to seven units as two overlapping halves (any hit is then looked for one
// by one), a longer one in blocks, the last of which may overlap units already passed (none of
// them a hit).
template <bool kQuotes>
inline const char16_t* FindEscaped(const char16_t* p, const char16_t* end) {
#if defined(__SSE2__)
    if (end - p >= 8) {
        for (;;) {
            // The last block is moved back to end - 8. The units it reads again were already found
            // free of hits, so the first hit it reports is still the first.
            if (end - p < 8) p = end - 8;
            const int mask =
                EscapedMask<kQuotes>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            // Dividing by two turns the byte bit back into a unit index.
            if (mask != 0) return p + std::countr_zero(static_cast<unsigned>(mask)) / 2;
            p += 8;
            if (p >= end) return end;
        }
    }
    if (end - p >= 4) {
        const __m128i v =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(end - 4)));
        // On a hit the scalar loop below finds the exact unit, starting from p.
        if (EscapedMask<kQuotes>(v) == 0) return end;
    }
#endif
    constexpr uint64_t set = kQuotes ? kEscapedQuotes : kEscapedPlain;
    while (p < end && !Escaped(*p, set))
        ++p;
    return p;
}

template <bool kQuotes>
size_t CountEscaped(std::u16string_view text, bool keepRefs) {
    // Starts from the unescaped length and adds each entity's extra units. EscapeInto writes into
    // a buffer of exactly this size, so both functions must skip the same references.
    size_t length = text.size();
    const char16_t* const begin = text.data();
    const char16_t* const end = begin + text.size();
    for (const char16_t* p = begin; (p = FindEscaped<kQuotes>(p, end)) != end; ++p) {
        const char16_t c = *p;
        if (c == u'&') {
            if (keepRefs) {
                // A whole reference is kept as it is. p moves to its ';' and the loop's ++p steps
                // past it. For "&amp;", n = 5 and p advances 4.
                if (size_t n = ReferenceLength(text, static_cast<size_t>(p - begin)); n != 0) {
                    p += n - 1;
                    continue;
                }
            }
            length += 4;  // &amp;
        } else {
            length += c == u'<' || c == u'>' ? 3 : 5;  // &lt; &gt; / &apos; &quot;
        }
    }
    return length;
}

template <bool kQuotes>
char16_t* WriteEscaped(char16_t* to, std::u16string_view text, bool keepRefs) {
    const char16_t* const begin = text.data();
    const char16_t* const end = begin + text.size();
    // run is the first unit not yet copied. A kept reference stays in it and is copied verbatim
    // with the units around it.
    const char16_t* run = begin;
    for (const char16_t* p = begin; (p = FindEscaped<kQuotes>(p, end)) != end; ++p) {
        std::u16string_view entity;
        switch (*p) {
            case u'<':
                entity = u"&lt;";
                break;
            case u'&':
                if (keepRefs) {
                    if (size_t n = ReferenceLength(text, static_cast<size_t>(p - begin)); n != 0) {
                        p += n - 1;
                        continue;
                    }
                }
                entity = u"&amp;";
                break;
            case u'>':
                entity = u"&gt;";
                break;
            case u'\'':
                entity = u"&apos;";
                break;
            // '"' is the only unit FindEscaped can still return here.
            default:
                entity = u"&quot;";
                break;
        }
        // The pending plain units, then the entity. Each returned pointer is where the next copy
        // writes.
        to = CopySmall(CopyUnits(to, run, static_cast<size_t>(p - run)), entity);
        run = p + 1;
    }
    // Returns one past the last unit written.
    return CopyUnits(to, run, static_cast<size_t>(end - run));
}

}  // namespace

// The same flags must go to EscapeInto, or the sizes differ.
size_t EscapedLength(std::u16string_view text, uint32_t flags) {
    const bool keepRefs = (flags & WRITE_KEEP_REFS) != 0;
    return (flags & WRITE_ESCAPE_QUOTES) ? CountEscaped<true>(text, keepRefs)
                                         : CountEscaped<false>(text, keepRefs);
}

char16_t* EscapeInto(char16_t* to, std::u16string_view text, uint32_t flags) {
    const bool keepRefs = (flags & WRITE_KEEP_REFS) != 0;
    return (flags & WRITE_ESCAPE_QUOTES) ? WriteEscaped<true>(to, text, keepRefs)
                                         : WriteEscaped<false>(to, text, keepRefs);
}

}  // namespace detail

std::u16string Escape(std::u16string_view text, uint32_t flags) {
    // Sized exactly by EscapedLength, so EscapeInto fills it completely.
    std::u16string out(detail::EscapedLength(text, flags), u'\0');
    detail::EscapeInto(out.data(), text, flags);
    return out;
}

std::u16string WrapCdata(std::u16string_view text) {
    std::u16string out = u"<![CDATA[";
    // The 12 extra units are the 9 of the opening and the 3 of the closing.
    out.reserve(text.size() + 12);
    size_t from = 0;
    // Each "]]>" is split across two sections. "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>":
    // the first section ends in "]]" and the second starts with '>'.
    for (size_t at; (at = text.find(u"]]>", from)) != std::u16string_view::npos; from = at + 3) {
        out.append(text.substr(from, at - from));
        out.append(u"]]]]><![CDATA[>");
    }
    out.append(text.substr(from));
    out.append(u"]]>");
    return out;
}

std::u16string ToBase64(const uint8_t* bytes, int32_t count) {
    // The output always starts with CRLF, so empty or null input gives just "\r\n".
    std::u16string out = u"\r\n";
    if (bytes == nullptr || count <= 0) return out;
    // Covers the 4 * ceil(count / 3) digits. The reserve adds room for a CRLF per 64 digits.
    size_t size = static_cast<size_t>(count) + count / 3 + 3;
    out.reserve(size + 2 * (size / 64) + 4);
    int32_t column = 0;
    for (int32_t i = 0; i < count; i += 3) {
        // n is the number of real bytes in this group, 1 to 3. Missing ones become '=' digits.
        int32_t n = count - i < 3 ? count - i : 3;
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (n > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        out.push_back(static_cast<char16_t>(kBase64[(group >> 18) & 63]));
        out.push_back(static_cast<char16_t>(kBase64[(group >> 12) & 63]));
        out.push_back(n > 1 ? static_cast<char16_t>(kBase64[(group >> 6) & 63]) : u'=');
        out.push_back(n > 2 ? static_cast<char16_t>(kBase64[group & 63]) : u'=');
        column += 4;
        // A CRLF follows every 64 digits (16 groups, 48 bytes) and a final partial group. A last
        // line of whole groups shorter than 64 ends without one.
        if (column == 64) {
            out.append(u"\r\n");
            column = 0;
        } else if (n < 3) {
            out.append(u"\r\n");
        }
    }
    return out;
}

int32_t FromBase64(std::u16string_view text, uint8_t* buffer, int32_t capacity) {
    // With no buffer it returns an upper bound on the decoded size: 3 bytes per 4 units plus 3.
    if (capacity <= 0 || buffer == nullptr) return static_cast<int32_t>(text.size() / 4 * 3 + 3);
    int32_t written = 0;
    int32_t padding = 0;
    uint32_t group = 0;
    int digits = 0;
    for (char16_t c : text) {
        // Only CR and LF are skipped. Any other non-digit counts as a digit of value 0.
        if (c == u'\r' || c == u'\n') continue;
        if (c == u'=') ++padding;
        group = group << 6 | static_cast<uint32_t>(Base64Digit(c));
        if (++digits < 4) continue;
        // padding is never reset, so it counts every '=' seen so far. For "QQ==", the group is
        // 16<<18 | 16<<12 and n = 1, giving the byte 65.
        int32_t n = 3 - (padding < 3 ? padding : 3);
        // Running out of room returns 0, not the bytes written so far.
        if (written + n > capacity) return 0;
        for (int32_t k = 0; k < n; ++k)
            buffer[written++] = static_cast<uint8_t>(group >> (16 - 8 * k));
        group = 0;
        digits = 0;
    }
    return written;
}

// Builds the markup for one node of the given type. It returns false when data cannot be written
// as that type, leaving out empty.
bool NodeText(std::u16string& out, int32_t type, std::u16string_view data) {
    out.clear();
    switch (type) {
        case NODE_ELEMENT:
            // data goes between '<' and "/>".
            out.append(u"<").append(data).append(u"/>");
            return true;
        case NODE_TEXT:
        case NODE_WHITESPACE:
            // Flags 0: only '<', '&' and '>' are escaped.
            out = Escape(data, 0);
            return true;
        case NODE_CDATA:
            // Unlike WrapCdata, a CDATA node holding "]]>" is refused rather than split.
            if (data.find(u"]]>") != std::u16string_view::npos) return false;
            out.append(u"<![CDATA[").append(data).append(u"]]>");
            return true;
        case NODE_PI:
            // The instruction would end early and leave the rest as text: at a "?>" inside, or
            // at a '>' right after the opening "<?".
            if (data.find(u"?>") != std::u16string_view::npos || data.starts_with(u">"))
                return false;
            out.append(u"<?").append(data).append(u"?>");
            return true;
        case NODE_COMMENT:
            // "<!-->" and "<!--->" are complete comments already.
            if (data.find(u"-->") != std::u16string_view::npos || data.starts_with(u">") ||
                data.starts_with(u"->"))
                return false;
            out.append(u"<!--").append(data).append(u"-->");
            return true;
        case NODE_DOCTYPE:
            // Copied unchanged.
            out.assign(data);
            return true;
        case NODE_LONE_END_TAG:
            // A lone end tag yields no markup.
            return false;
        default:
            // Any other type yields empty text and true.
            return true;
    }
}

// A negative length marks a name that cannot be written.
bool IsWritableName(const char16_t* name, bool element) {
    return WritableNameLength(name, element) >= 0;
}

int32_t WritableNameLength(const char16_t* name, bool element) {
    return detail::NameLength(name, element);
}

}  // namespace xml
