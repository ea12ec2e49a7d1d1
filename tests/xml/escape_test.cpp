/*
 * Tests the text helpers that writing depends on: escaping by flags, CDATA wrapping, base64 layout
 * and bounded decoding, markup for each node type, and the name check. Each table row runs under
 * SCOPED_TRACE so that a failure names its input, and N turns UTF-16 text into UTF-8 for those
 * traces.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include <vantrel/xml/xml_document.h>

namespace xml {
namespace {

// Converts to UTF-8 only so that gtest traces print readably; the checks themselves compare UTF-16
// strings.
std::string N(const std::u16string& s) {
    return U16ToUtf8(s);
}

TEST(Escape, ReplacesMarkupCharactersByFlag) {
    struct Row {
        const char16_t* text;
        uint32_t flags;
        const char16_t* expected;
    } rows[] = {
        {u"a<b & \"c\"", 0, u"a&lt;b &amp; \"c\""},
        {u"a<b & \"c\"", WRITE_ESCAPE_QUOTES, u"a&lt;b &amp; &quot;c&quot;"},
        {u"it's > x", WRITE_ESCAPE_QUOTES, u"it&apos;s &gt; x"},
        {u"&amp; &#x41; &x y; &", WRITE_KEEP_REFS, u"&amp; &#x41; &amp;x y; &amp;"},
        {u"&amp;", 0, u"&amp;amp;"},
        {u"&a.b-c:d_e; &1; &;", WRITE_KEEP_REFS, u"&a.b-c:d_e; &amp;1; &amp;;"},
        {u"&\u00e9;", WRITE_KEEP_REFS, u"&\u00e9;"},
        {u"", 0, u""},
        {u"plain \U0001F600", 0, u"plain \U0001F600"},
    };
    // Quotes and apostrophes are escaped only with WRITE_ESCAPE_QUOTES. WRITE_KEEP_REFS leaves a
    // reference alone only when '&' is followed by a name or '#' form and then ';'. So '&x y;',
    // '&1;' and '&;' get '&amp;', while a name with a non-ASCII letter is kept. Without the flag,
    // even '&amp;' is escaped again.
    for (const Row& row : rows) {
        SCOPED_TRACE(N(row.text));
        EXPECT_EQ(Escape(row.text, row.flags), row.expected);
    }
    // Growth stays linear for text made only of special characters.
    std::u16string many(100000, u'&');
    // Each '&' becomes the five units of '&amp;', so 100000 of them must give exactly 500000
    // units.
    EXPECT_EQ(Escape(many, 0).size(), 500000u);
}

TEST(Escape, CdataSplitsEveryTerminator) {
    // A ']]>' cannot stand inside one section, so it is split across two. The first section ends
    // after ']]' and the next starts with '>'. Tracing 'a]]>b' gives '<![CDATA[a]]' + ']]>' +
    // '<![CDATA[' + '>b]]>'.
    EXPECT_EQ(WrapCdata(u"a]]>b"), u"<![CDATA[a]]]]><![CDATA[>b]]>");
    EXPECT_EQ(WrapCdata(u""), u"<![CDATA[]]>");
    EXPECT_EQ(WrapCdata(u"]]>]]>"), u"<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>");
    // The sections read back as the value.
    for (const char16_t* value : {u"a]]>b", u"]]>]]>", u"]]]>>", u"x"}) {
        SCOPED_TRACE(N(value));
        // Parsing the wrapped text and reading the root's text checks that the split sections join
        // back into the original value, including runs of ']' and '>' that are not terminators.
        CXmlDocument doc(u"<r>" + WrapCdata(value) + u"</r>");
        ASSERT_TRUE(doc.FindElement(nullptr));
        EXPECT_EQ(doc.GetElementText(), value);
    }
}

TEST(Base64, LayoutAndRoundTrip) {
    auto encode = [](const std::string& s) {
        // ToBase64 takes a byte pointer and an int32 count, so the string's characters are
        // reinterpreted as bytes.
        return ToBase64(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int32_t>(s.size()));
    };
    // Output always begins with a line break. A whole three-byte group ends without a trailing
    // break, while padded output ('=' digits) ends with another break, as these rows assert.
    EXPECT_EQ(encode("abc"), u"\r\nYWJj");
    EXPECT_EQ(encode("ab"), u"\r\nYWI=\r\n");
    EXPECT_EQ(encode("a"), u"\r\nYQ==\r\n");
    EXPECT_EQ(encode(""), u"\r\n");
    // 48 bytes fill one line exactly; one more byte starts a second, padded line.
    std::string line(48, 'x');
    std::u16string full = encode(line);
    // 48 bytes are 16 groups, which give 64 digits between a leading and a trailing line break: 2
    // + 64 + 2 = 68 units.
    EXPECT_EQ(full.size(), 2u + 64 + 2);
    EXPECT_EQ(full.substr(66), u"\r\n");
    // The 49th byte goes on a new line after offset 66 and is padded with '=='.
    EXPECT_EQ(encode(line + "y").substr(66), u"\r\neQ==\r\n");

    std::mt19937 rng(5);
    for (int length = 0; length < 200; length += 7) {
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rng());
        std::u16string text = ToBase64(bytes.data(), length);
        // With a null buffer, FromBase64 returns a size bound rather than the decoded length. The
        // buffer is sized from that bound plus one and then trimmed to the count the second call
        // returns.
        int32_t bound = FromBase64(text, nullptr, 0);
        std::vector<uint8_t> back(static_cast<size_t>(bound) + 1);
        int32_t n = FromBase64(text, back.data(), bound);
        SCOPED_TRACE(length);
        ASSERT_EQ(n, length);
        back.resize(static_cast<size_t>(n));
        EXPECT_EQ(back, bytes);
    }
}

TEST(Base64, DecodingNeverWritesPastTheBuffer) {
    struct Row {
        const char16_t* text;
        int32_t capacity;
        int32_t expected;
    } rows[] = {
        {u"YWJj", 3, 3},  {u"YWJj", 2, 0},     {u"YWI=", 2, 2},  {u"YWI=", 1, 0},
        {u"YQ==", 1, 1},  {u"YWJjYWJj", 5, 0}, {u"YWJjY", 3, 3}, {u"\r\nYW\r\nJj\r\n", 3, 3},
        {u"YW Jj", 8, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(N(row.text));
        std::array<uint8_t, 16> buffer;
        // Prefilling with 0xEE makes any byte written at or past the given capacity show up in the
        // loop below.
        buffer.fill(0xEE);
        // A capacity too small for the whole result gives 0, a trailing lone digit as in 'YWJjY'
        // is dropped, and line breaks between digits are skipped.
        EXPECT_EQ(FromBase64(row.text, buffer.data(), row.capacity), row.expected);
        for (size_t i = static_cast<size_t>(row.capacity); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xEE) << "written at " << i;
    }
    // The space counts as a digit: no "abc".
    std::array<uint8_t, 8> buffer{};
    ASSERT_EQ(FromBase64(u"YW Jj", buffer.data(), 8), 3);
    EXPECT_NE(std::string(buffer.begin(), buffer.begin() + 3), "abc");
    // The null-buffer bound for eight digits is 9, which is above the six bytes they decode to.
    EXPECT_EQ(FromBase64(u"YWJjYWJj", nullptr, 0), 9);
}

TEST(NodeText, MarkupPerNodeType) {
    struct Row {
        int32_t type;
        const char16_t* data;
        bool ok;
        const char16_t* expected;
    } rows[] = {
        {NODE_ELEMENT, u"e", true, u"<e/>"},
        {NODE_TEXT, u"a<b", true, u"a&lt;b"},
        {NODE_WHITESPACE, u" ", true, u" "},
        {NODE_CDATA, u"<x>", true, u"<![CDATA[<x>]]>"},
        {NODE_CDATA, u"a]]>b", false, u""},
        {NODE_PI, u"t a='1'", true, u"<?t a='1'?>"},
        {NODE_PI, u"t ?> x", false, u""},
        {NODE_COMMENT, u" c ", true, u"<!-- c -->"},
        {NODE_COMMENT, u"a-->b", false, u""},
        {NODE_COMMENT, u">a", false, u""},
        {NODE_COMMENT, u"->a", false, u""},
        {NODE_COMMENT, u"a-", true, u"<!--a--->"},
        {NODE_PI, u">t", false, u""},
        {NODE_DOCTYPE, u"<!DOCTYPE r>", true, u"<!DOCTYPE r>"},
        {NODE_LONE_END_TAG, u"x", false, u""},
        {NODE_ERROR, u"x", true, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // out starts as 'old', and successful rows expect exactly the markup, so NodeText replaces
        // its output rather than appending to it. On failure the output is not checked.
        std::u16string out = u"old";
        // Data that would end its own node early is refused: ']]>' in CDATA, '?>' in a PI, '-->'
        // in a comment, or a comment or PI starting with '>' or '->'. A comment ending in '-' is
        // still accepted as '<!--a--->'. NODE_ERROR succeeds with empty markup, and a lone end tag
        // is refused.
        EXPECT_EQ(NodeText(out, row.type, row.data), row.ok);
        if (row.ok) {
            EXPECT_EQ(out, row.expected);
        }
    }
}

TEST(WritableName, RefusesNamesThatBreakMarkup) {
    // The second argument decides the leading character: with true, '1a' and '-a' fail, and with
    // false, '1a' is accepted.
    for (const char16_t* name : {u"a", u"x:y", u"_1", u"\u00e9", u"a-b.c"})
        EXPECT_TRUE(IsWritableName(name, true)) << N(name);
    // Each refused name is empty, holds whitespace, or holds a character that means something in
    // markup or in paths: quotes, '<', '>', '/', '=', '&', '!', '?', a backslash or brackets.
    for (const char16_t* name : {u"", u"a b", u"a\tb", u"a<", u"a>", u"a/", u"a=", u"a&", u"a'",
                                 u"a\"", u"a!", u"a?", u"a\\", u"a[1]", u"1a", u"-a"})
        EXPECT_FALSE(IsWritableName(name, true)) << N(name);
    EXPECT_TRUE(IsWritableName(u"1a", false));
    // A null name is refused.
    EXPECT_FALSE(IsWritableName(nullptr, false));
}

}  // namespace
}  // namespace xml
