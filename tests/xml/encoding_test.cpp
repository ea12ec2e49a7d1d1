#include "tests/xml/xml_test_support.h"

namespace xml {
namespace {

std::u16string Decode(const std::string& bytes) {
    return Utf8ToU16(bytes);
}

TEST(Utf8ToUtf16, DecodesAndRejectsWhatIsNotThePlainForm) {
    const struct {
        const char* bytes;
        size_t count;
        std::u16string text;
    } rows[] = {
        {"a\xC3\xA9z", 4, u"a\u00E9z"},
        {"\xF0\x9F\x98\x80", 4, u"\U0001F600"},
        {"\xE6\x9D\xB1", 3, u"\u6771"},
        {"\xC3\x28", 2, u"?("},         // a non-continuation byte ends the sequence early
        {"\xC0\xBC", 2, u"?"},          // overlong '<'
        {"\xE0\x80\xBC", 3, u"?"},      // overlong '<' in three bytes
        {"\xF0\x80\x80\xBC", 4, u"?"},  // and in four
        {"\xED\xA0\x80", 3, u"?"},      // an encoded surrogate
        {"\xF4\x90\x80\x80", 4, u"?"},  // beyond U+10FFFF
        {"\x80\x80<", 3, u"?\?<"},      // stray continuation bytes
        {"\xFF", 1, u"?"},
        {"ab\xE2\x82", 4, u"ab?"},  // cut off by the end of the input
        {"a\0b", 3, u"a"},          // a zero byte ends the text
    };
    for (const auto& row : rows) {
        std::string bytes(row.bytes, row.count);
        SCOPED_TRACE(::testing::PrintToString(bytes));
        EXPECT_EQ(Decode(bytes), row.text);
        auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        EXPECT_EQ(Utf8ToUtf16(nullptr, data, static_cast<int32_t>(row.count)),
                  static_cast<int32_t>(row.text.size()));
    }
}

TEST(Utf16ToUtf8, EncodesPairsAndReplacesLoneSurrogates) {
    const struct {
        std::u16string text;
        std::string bytes;
    } rows[] = {
        {u"\u00E9", "\xC3\xA9"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\u6771x", "\xE6\x9D\xB1x"},
        {std::u16string(1, u'\xD800') + u"A", "?A"},  // the A is not swallowed
        {std::u16string(1, u'\xDC00'), "?"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(U16ToUtf8(row.text), row.bytes);
    }
    // A code point that does not fit is not split.
    std::u16string text = u"a\u00E9";
    uint8_t buffer[4] = {9, 9, 9, 9};
    EXPECT_EQ(Utf16ToUtf8(buffer, text.data(), 2, 2), 1);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(buffer[1], 0);
}

}  // namespace
}  // namespace xml
