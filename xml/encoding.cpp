// UTF-8 <-> UTF-16 conversion. Decoding is strict about what it accepts: overlong forms, encoded
// surrogates, values past U+10FFFF and stray continuation bytes decode as invalid ('?'), so that
// no byte sequence other than the plain one can produce a markup character.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <vantrel/xml/xml_document.h>

namespace xml {

namespace {

constexpr int32_t kInvalid = -1;

// Decodes one code point at p (p < end). Sets 'used' to the bytes consumed; returns kInvalid for
// an invalid sequence, or -2 when the sequence is cut off by the end of the input.
int32_t DecodeUtf8(const uint8_t* p, const uint8_t* end, int32_t& used) {
    uint8_t lead = p[0];
    used = 1;
    if (lead < 0x80) return lead;
    int32_t need, value, minimum;
    if ((lead & 0xE0) == 0xC0) {
        need = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        need = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        need = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return kInvalid;  // a continuation byte or 0xF8..0xFF as lead
    }
    for (int32_t i = 1; i <= need; ++i) {
        if (p + i >= end) {
            used = static_cast<int32_t>(end - p);
            return -2;
        }
        if ((p[i] & 0xC0) != 0x80) return kInvalid;  // not consumed
        value = value * 64 + (p[i] & 0x3F);
        used = i + 1;
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kInvalid;
    return value;
}

// Decodes one code point of UTF-16 at p (p < end); an unpaired surrogate is invalid and only that
// unit is consumed.
int32_t DecodeUtf16(const char16_t* p, const char16_t* end, int32_t& used) {
    char16_t c = p[0];
    used = 1;
    if (c < 0xD800 || c > 0xDFFF) return c;
    if (c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
        used = 2;
        return (((c & 0x3FF) << 10) | (p[1] & 0x3FF)) + 0x10000;
    }
    return kInvalid;
}

int32_t Utf8Length(int32_t cp) {
    if (cp < 0x80) return 1;
    if (cp < 0x800) return 2;
    if (cp <= 0xFFFF) return 3;
    return 4;
}

// Decodes [*p, end) into destination (null: counts only), adding to `units`. Stops at a zero byte
// (true: the text ended there) or, unless `last`, before a sequence that the end cuts off, which
// the next piece of the input completes; *p is left where decoding stopped.
bool DecodeUtf8Run(char16_t* destination, const uint8_t*& p, const uint8_t* end, bool last,
                   int32_t& units) {
    while (p < end) {
        // Plain ASCII runs are the common case: sixteen bytes at a time with SSE2, else eight,
        // while none is 0 or above 0x7F.
#if defined(__SSE2__)
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i zero = _mm_setzero_si128();
            if (_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, zero))) != 0) break;
            if (destination != nullptr) {
                auto* to = reinterpret_cast<__m128i*>(destination + units);
                _mm_storeu_si128(to, _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(to + 1, _mm_unpackhi_epi8(v, zero));
            }
            units += 16;
            p += 16;
        }
#endif
        while (end - p >= 8) {
            uint64_t v;
            std::memcpy(&v, p, sizeof v);
            if (((v | ((v - 0x0101010101010101ull) & ~v)) & 0x8080808080808080ull) != 0) break;
            if (destination != nullptr)
                for (int k = 0; k < 8; ++k)
                    destination[units + k] = p[k];
            units += 8;
            p += 8;
        }
        if (p == end) break;
        if (*p >= 0x01 && *p < 0x80) {
            if (destination != nullptr) destination[units] = *p;
            ++units;
            ++p;
            continue;
        }
        int32_t used;
        int32_t cp = DecodeUtf8(p, end, used);
        if (cp == 0) return true;      // a zero byte ends the text
        if (cp == -2 && !last) break;  // the next piece holds the rest
        if (cp < 0) cp = u'?';         // invalid or cut off by the end of the input
        if (cp > 0xFFFF) {
            if (destination != nullptr) {
                destination[units] =
                    static_cast<char16_t>(0xD800 | (((cp - 0x10000) >> 10) & 0x3FF));
                destination[units + 1] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
            }
            units += 2;
        } else {
            if (destination != nullptr) destination[units] = static_cast<char16_t>(cp);
            ++units;
        }
        p += used;
    }
    return false;
}

}  // namespace

int32_t Utf8ToUtf16(char16_t* destination, const uint8_t* bytes, int32_t count) {
    const uint8_t* p = bytes;
    int32_t units = 0;
    DecodeUtf8Run(destination, p, bytes + (count > 0 ? count : 0), true, units);
    if (destination == nullptr) return units;
    destination[units] = 0;
    return static_cast<int32_t>(p - bytes);
}

int32_t Utf8PieceToUtf16(char16_t* destination, const uint8_t* bytes, int32_t count, bool last,
                         int32_t& consumed, bool& ended) {
    const uint8_t* p = bytes;
    int32_t units = 0;
    ended = DecodeUtf8Run(destination, p, bytes + (count > 0 ? count : 0), last, units);
    consumed = static_cast<int32_t>(p - bytes);
    return units;
}

int32_t Utf16ToUtf8(uint8_t* destination, const char16_t* text, int32_t length, int32_t capacity) {
    const char16_t* p = text;
    const char16_t* end = text + (length > 0 ? length : 0);
    int32_t written = 0;
    while (p < end) {
        int32_t used;
        int32_t cp = DecodeUtf16(p, end, used);
        if (cp < 0) cp = u'?';
        int32_t n = Utf8Length(cp);
        if (destination != nullptr) {
            if (written + n > capacity) break;
            uint8_t* d = destination + written;
            if (n == 1) {
                d[0] = static_cast<uint8_t>(cp);
            } else if (n == 2) {
                d[0] = static_cast<uint8_t>(0xC0 | ((cp >> 6) & 0x1F));
                d[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            } else if (n == 3) {
                d[0] = static_cast<uint8_t>(0xE0 | ((cp >> 12) & 0x0F));
                d[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
                d[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            } else {
                d[0] = static_cast<uint8_t>(0xF0 | ((cp >> 18) & 0x07));
                d[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
                d[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
                d[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            }
        }
        written += n;
        p += used;
    }
    if (destination != nullptr && written < capacity) destination[written] = 0;
    return written;
}

std::u16string Utf8ToU16(const std::string& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    int32_t count = static_cast<int32_t>(bytes.size());
    const auto units = static_cast<size_t>(Utf8ToUtf16(nullptr, data, count));
    std::u16string buffer(units + 1, u'\0');
    Utf8ToUtf16(buffer.data(), data, count);
    buffer.resize(units);
    return buffer;
}

std::string U16ToUtf8(const std::u16string& text) {
    int32_t length = static_cast<int32_t>(text.size());
    int32_t n = Utf16ToUtf8(nullptr, text.data(), length, 0);
    std::string bytes(static_cast<size_t>(n) + 1, '\0');
    Utf16ToUtf8(reinterpret_cast<uint8_t*>(bytes.data()), text.data(), length, n);
    bytes.resize(static_cast<size_t>(n));
    return bytes;
}

}  // namespace xml
