#include "tests/xml/xml_test_support.h"

#include <iterator>
#include <random>

#include "xml/detail.h"
#include "xml/tag_scan.h"

namespace xml {
namespace {

using testing::Narrow;

TEST(Unescape, ReferencesAndEntities) {
    const struct {
        const char16_t* text;
        int32_t length;
        const char16_t* decoded;
    } rows[] = {
        {u"&#65;&#x42;&lt;&bogus;", -1, u"AB<&bogus;"},
        {u"&#0;", -1, u"&#0;"},
        {u"&#0000065;", -1, u"A"},             // seven characters before ';'
        {u"&#00000065;", -1, u"&#00000065;"},  // eight: not a reference
        {u"&#1234567;", -1, u"&#1234567;"},    // beyond U+10FFFF
        {u"&#x1F600;", -1, u"\U0001F600"},
        {u"&#xD800;&#-65;", -1, u"&#xD800;&#-65;"},
        {u"&#65x;&#x41zz;", -1, u"AA"},  // the number ends at the first non-digit
        {u"&amp;&gt;&apos;&quot;&AMP;", -1, u"&>'\"&AMP;"},
        {u"a&lt;b", 4, u"a&lt"},  // an entity cut by the length stays as it is
        {u"&ap;&apo;&a", -1, u"&ap;&apo;&a"},
        {u"&", -1, u"&"},
        {u"&#", -1, u"&#"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.text));
        EXPECT_EQ(Unescape(row.text, row.length), row.decoded);
    }
    // A reference at every offset of a run longer than the blocks the search takes at once (and
    // at some offsets of one longer than the decoder's stack buffer), and an '&' just past the
    // length, which must not count.
    for (size_t run : {20, 300})
        for (size_t at = 0; at <= run; at += run / 20) {
            std::u16string text(run, u'x'), decoded(run, u'x');
            text.insert(at, u"&lt;");
            decoded.insert(at, u"<");
            SCOPED_TRACE(at);
            EXPECT_EQ(Unescape(text.c_str(), static_cast<int32_t>(text.size())), decoded);
            EXPECT_EQ(Unescape((text + u"&amp;").c_str(), static_cast<int32_t>(text.size())),
                      decoded);
        }
}

// Every start within a block and every length across blocks, with units whose low or high byte
// alone is 0 in the way.
TEST(TextLength, AgreesWithTheStandardLength) {
    std::u16string buffer(96, u'\x0100');
    for (size_t k = 1; k < buffer.size(); k += 3)
        buffer[k] = u'\x0041';
    for (size_t start = 0; start < 8; ++start)
        for (size_t length = 0; length < 40; ++length) {
            std::u16string text = buffer;
            text[start + length] = 0;
            EXPECT_EQ(detail::TextLength(text.c_str() + start), length) << start << " " << length;
        }
}

TEST(NextWord, WordsAndDelimiters) {
    std::u16string text = u"  name=value/ ?!x";
    TagScanner s;
    s.text = text.c_str();
    const char16_t* words[] = {u"name", u"=", u"value", u"/", u"?", u"!", u"x"};
    for (const char16_t* word : words) {
        EXPECT_TRUE(NextWord(s));
        EXPECT_EQ(TokenText(s), word);
    }
    EXPECT_FALSE(NextWord(s));
    EXPECT_EQ(TokenText(s), u"");
}

TEST(NameMatches, PrefixEndsAtAPathDelimiter) {
    std::u16string text = u"item";
    TagScanner s;
    s.text = text.c_str();
    NextWord(s);
    const struct {
        const char16_t* name;
        bool matches;
    } rows[] = {{u"item", true},   {u"item[2]", true}, {u"item/x", true}, {u"item=1", true},
                {u"item x", true}, {u"items", false},  {u"ite", false},   {u"ITEM", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.name));
        EXPECT_EQ(NameMatches(s, row.name), row.matches);
    }
    s.flags = DOC_IGNORE_CASE;
    EXPECT_TRUE(NameMatches(s, u"ITEM"));
}

TEST(FindAttribute, ValuesQuotingAndWhereTheScanStops) {
    std::u16string text = u"<a b = 'x' c=y d e=\"q\" />";
    const struct {
        const char16_t* name;
        bool found;
        const char16_t* value;
        bool quoted;
    } rows[] = {{u"b", true, u"x", true}, {u"c", true, u"y", false}, {u"d", true, u"d", false},
                {u"e", true, u"q", true}, {u"a", false, u"", false}, {u"f", false, u"", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.name));
        TagScanner s;
        s.text = text.c_str();
        s.position = 1;
        EXPECT_EQ(FindAttribute(s, row.name, -1), row.found);
        if (!row.found) continue;
        EXPECT_EQ(TokenText(s), row.value);
        EXPECT_EQ((s.flags & SCAN_QUOTED) != 0, row.quoted);
    }
    // Not found: the position is back where the whitespace before "/>" began.
    TagScanner s;
    s.text = text.c_str();
    s.position = 1;
    EXPECT_FALSE(FindAttribute(s, nullptr, 4));
    EXPECT_EQ(s.position, 22);
    s.position = 1;
    EXPECT_TRUE(FindAttribute(s, nullptr, 2));
    EXPECT_EQ(TokenText(s), u"d");
    // The whitespace before an attribute is kept for its removal.
    s.position = 1;
    EXPECT_TRUE(FindAttribute(s, u"c", -1));
    EXPECT_EQ(s.attributeSkip, 10);
    EXPECT_EQ(s.attributeStart, 11);
}

TEST(FindAttribute, UnquotedValueAfterEqualsRunsToBlankOrGreater) {
    std::u16string text = u"<a b=1/>";
    TagScanner s;
    s.text = text.c_str();
    s.position = 1;
    ASSERT_TRUE(FindAttribute(s, u"b", -1));
    EXPECT_EQ(TokenText(s), u"1/");
}

}  // namespace
}  // namespace xml

// The block-at-a-time tag scans find exactly what the unit-by-unit ones find, wherever the text
// ends relative to a block and whatever the units around the stops are.
TEST(TagScan, BlockScansAgreeWithUnitScans) {
    const char16_t alphabet[] = {u'a',  u'Z', u'-', u':',  u'1',   u'.',   u' ',   u'\t', u'\n',
                                 u'\r', u'=', u'"', u'\'', u'/',   u'>',   u'<',   u'?',  0x3D,
                                 0x3F,  0x7F, 0xE9, 0x3C3, 0xFFFE, 0x8000, 0x013E, 1};
    // Pieces of tags, so that whole attribute lists (and near misses) come up often too.
    const char16_t* pieces[] = {u" ",       u"a",      u"b1:c", u"=",    u"\"",   u"'",        u"/",
                                u">",       u"/>",     u"\t",   u"\r\n", u"<",    u"==",       u"?",
                                u"x=\"v\"", u"y='w>'", u"z=\"", u"= '",  u"a\"b", u"\xE9=\"\""};
    std::mt19937 random(12345);
    for (int round = 0; round < 100000; ++round) {
        std::u16string text;
        if (round % 2 == 0) {
            text.resize(random() % 40);
            for (char16_t& c : text)
                c = alphabet[random() % std::size(alphabet)];
        } else {
            for (auto n = random() % 12; n > 0; --n)
                text += pieces[random() % std::size(pieces)];
        }
        if (random() % 8 == 0 && !text.empty()) text[random() % text.size()] = 0;
        const auto limit = static_cast<int32_t>(text.size());
        const char16_t* x = text.c_str();
        for (int32_t from = 0; from < limit; ++from) {
            ASSERT_EQ(xml::detail::ScanTagNameFast(x, from, limit),
                      xml::detail::ScanTagName(x, from, true));
            const int32_t low = from > 0 ? from - static_cast<int32_t>(random() % 2) : 0;
            ASSERT_EQ(xml::detail::ScanQuotedTagFast(x, from, low, limit),
                      xml::detail::ScanQuotedTag(x, from, low, false));
        }
    }
}

// Names compare equal only when every unit does: whichever unit differs, in its low or high byte,
// and however long they are (the short cases compare overlapping blocks).
TEST(TagScan, SameUnitsFindsAnyDifference) {
    for (int32_t n = 0; n <= 20; ++n) {
        std::u16string a;
        for (int32_t i = 0; i < n; ++i)
            a += static_cast<char16_t>(u'a' + i);
        EXPECT_TRUE(xml::detail::SameUnits(a.data(), std::u16string(a).data(), n)) << n;
        for (int32_t k = 0; k < n; ++k)
            for (const char16_t flip : {char16_t{0x0001}, char16_t{0x0100}}) {
                std::u16string b = a;
                b[static_cast<size_t>(k)] ^= flip;
                EXPECT_FALSE(xml::detail::SameUnits(a.data(), b.data(), n)) << n << ' ' << k;
            }
    }
}
