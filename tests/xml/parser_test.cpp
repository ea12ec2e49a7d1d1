/*
 * These tests check the XML parser at four levels: the result message and well-formedness of whole
 * texts, the token stream of the tag scanner, the element records the builder makes (extents,
 * links, flags, levels), and the repair of broken or unended markup. Each test builds a
 * CXmlDocument or a TagScanner from literal text and compares against expected tables. CheckIndex
 * follows most parses to confirm the index stays consistent even when the text is ill-formed. The
 * last tests scale up to a million levels of nesting and to random and truncated inputs.
 */
#include <random>

#include "tests/xml/xml_test_support.h"

namespace xml {
namespace {

using testing::CheckIndex;
using testing::Extent;
using testing::ExtentOf;
using testing::Narrow;

// One expected parse outcome: the exact result text, which is empty for a well-formed text, and
// the value CheckWellFormed must return.
struct ParseRow {
    const char16_t* text;
    const char16_t* result;
    bool wellFormed;
};

// Offsets in the messages count UTF-16 units from the start of the text. For example, in
// "<r><1a/></r>" the "<r>" takes units 0 to 2, so the bad tag is reported at offset 3.
TEST(ParserResults, EveryMessageWithItsOffsets) {
    const ParseRow rows[] = {
        {u"<a/>", u"", true},
        {u"<a>1 > 0</a>", u"", true},
        {u"<a t='x>y'/>", u"", true},
        {u"<!DOCTYPE r [<!ELEMENT r ANY>]><r/>", u"", true},
        {u"<!DOCTYPE r [<!ENTITY e \"a>b\"><!-- > --><?p > ?>]><r/>", u"", true},
        {u"<?xml version='1.0'?>\r\n<r><![CDATA[</r>]]></r>\r\n", u"", true},
        {u"", u"Empty document", false},
        {u"<!--x-->", u"No root element", false},
        {u"<!-->", u"No root element", false},
        {u"text only", u"No root element", false},
        {u"<a/><b/>", u"Root element has sibling", false},
        {u"<1a/>", u"No root element", false},
        {u"<r><1a/></r>", u"Incorrect tag name character at offset 3", false},
        {u"<r>< a/></r>", u"Incorrect tag name character at offset 3", false},
        {u"<r><!x></r>", u"Incorrect ! tag at offset 3", false},
        {u"<r><!-x--></r>", u"Incorrect comment tag at offset 3", false},
        {u"<r><![x[]]></r>", u"Incorrect tag at offset 3", false},
        {u"<!DOCTYPE r [<!X<r/>", u"Incorrect ! tag at offset 0", false},
        {u"<r><!--x", u"Comment at offset 3 unterminated", false},
        {u"<r><![CDATA[x", u"CDATA Section at offset 3 unterminated", false},
        {u"<r><?p x", u"Processing instruction at offset 3 unterminated", false},
        {u"<r></r", u"Element end tag at offset 3 unterminated", false},
        {u"<r><a b='>", u"Element tag at offset 3 unterminated", false},
        {u"<r><", u"tag at offset 3 unterminated", false},
        {u"<r><!DOCTYPE r [<!ELEMENT r ANY>", u"Doctype at offset 3 unterminated", false},
        {u"<r><!ELEMENT x", u"Doctype at offset 3 unterminated", false},
        {u"<a>x</b></a>", u"No start tag for end tag 'b' at offset 4", false},
        {u"<a/></a>", u"No start tag for end tag 'a' at offset 4", false},
        {u"<a><b></a>", u"End tag 'a' at offset 7 does not match start tag 'b' at offset 3", false},
        {u"<a><b><c/></b>", u"Root element has sibling", false},
        {u"<a>text", u"Element 'a' at offset 0 not ended", false},
        {u"<a b=1/>", u"Element 'a' at offset 0 not ended", false},
        {u"<a b/>", u"Element 'a' at offset 0 not ended", false},
        {u"<A></a>", u"No start tag for end tag 'a' at offset 3", false},
        // Only the first builder message is kept; the document-level texts replace it.
        {u"<a><!x></b></a>", u"Incorrect ! tag at offset 3", false},
        {u"<!x><a/>", u"Incorrect ! tag at offset 0", false},
        {u"</x>", u"No root element", false},
    };
    // Every row is parsed from scratch, and the index is checked even for ill-formed rows, because
    // a failed parse must still leave consistent records.
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.text));
        CXmlDocument doc(row.text);
        EXPECT_EQ(doc.GetResultText(), row.result);
        EXPECT_EQ(doc.CheckWellFormed(), row.wellFormed);
        CheckIndex(doc);
    }
}

// In the table, without DOC_IGNORE_CASE, this same text yields "No start tag for end tag 'a' at
// offset 3". Here the flag makes the end tag match, so the result is empty.
TEST(ParserResults, IgnoreCaseMatchesEndTags) {
    CXmlDocument doc;
    doc.SetFlags(DOC_IGNORE_CASE);
    EXPECT_TRUE(doc.SetDocumentText(u"<A></a>"));
    EXPECT_EQ(doc.GetResultText(), u"");
}

// flags may be shorter than tokens. Only the first flags.size() tokens have their flags compared,
// and an empty list checks none.
struct TokenRow {
    const char16_t* text;
    std::vector<std::array<int32_t, 3>> tokens;  // {type, start, length}
    std::vector<uint32_t> flags;                 // flags of the tokens, if checked
};

// The tokens tile the text with no gaps. For "a>b<c/>" they start at 0, 2 and 3 with lengths 2, 1
// and 4, which sum to the 7 units of the text.
TEST(Tokenizer, BoundariesAndTypes) {
    const TokenRow rows[] = {
        {u"a>b<c/>", {{2, 0, 2}, {2, 2, 1}, {1, 3, 4}}, {0, 0, TOKEN_EMPTY_ELEMENT}},
        {u" >x<", {{2, 0, 3}, {-1, 3, 1}}, {}},
        {u">>a", {{2, 0, 2}, {2, 2, 1}}, {}},
        {u" \r\n\t<a>", {{4, 0, 4}, {1, 4, 3}}, {}},
        {u"<a t='x>y' u=\"/\"/>", {{1, 0, 18}}, {TOKEN_EMPTY_ELEMENT}},
        {u"<a b=1/>", {{1, 0, 8}}, {0}},
        {u"<a b/>", {{1, 0, 6}}, {0}},
        {u"<a />", {{1, 0, 5}}, {TOKEN_EMPTY_ELEMENT}},
        {u"<a b='1'/>", {{1, 0, 10}}, {TOKEN_EMPTY_ELEMENT}},
        {u"<a b x'>'>", {{1, 0, 8}, {2, 8, 2}}, {}},
        {u"</a >x", {{0, 0, 5}, {2, 5, 1}}, {}},
        {u"<!-->", {{32, 0, 5}}, {}},
        {u"<!-- a -- > -->", {{32, 0, 15}}, {}},
        {u"<![CDATA[a]]>b]]>", {{8, 0, 13}, {2, 13, 4}}, {}},
        {u"<?p a>b?>", {{16, 0, 9}}, {}},
        {u"<!ENTITY x 'a>b'>", {{64, 0, 17}}, {}},
        {u"<!DOCTYPE r [<!X>]>x", {{64, 0, 19}, {2, 19, 1}}, {}},
        {u"<!DOCTYPE r [<!X<r/>", {{-1, 0, 16}, {1, 16, 4}}, {}},
        {u"<1a b='>'>", {{-1, 0, 10}}, {}},
        {u"<1a b='<'>", {{-1, 0, 7}, {-1, 7, 3}}, {}},
        {u"<>a<b>", {{-1, 0, 3}, {1, 3, 3}}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.text));
        std::u16string text = row.text;
        TagScanner s;
        s.text = text.c_str();
        NodeToken token;
        size_t i = 0;
        // ASSERT_LT stops the row before row.tokens is indexed past its end when the scanner
        // yields more tokens than expected.
        for (int32_t type; (type = NextToken(s, token)) != TOKEN_END_OF_TEXT; ++i) {
            ASSERT_LT(i, row.tokens.size());
            EXPECT_EQ((std::array<int32_t, 3>{type, token.start, token.length}), row.tokens[i]);
            if (i < row.flags.size()) {
                EXPECT_EQ(token.flags, row.flags[i]);
            }
        }
        // This catches a scanner that stops early, which the loop alone would not notice.
        EXPECT_EQ(i, row.tokens.size());
    }
}

TEST(Tokenizer, StartTagNameAndEndTagWord) {
    std::u16string text = u"<item a='1'></item >";
    TagScanner s;
    s.text = text.c_str();
    NodeToken token;
    ASSERT_EQ(NextToken(s, token), NODE_ELEMENT);
    EXPECT_EQ(text.substr(token.nameStart, token.nameLength), u"item");
    ASSERT_EQ(NextToken(s, token), TOKEN_END_TAG);
    // After an end tag, TokenText gives only the name. The blank before '>' is not part of it.
    EXPECT_EQ(TokenText(s), u"item");
}

// Each Extent here reads as start, length, start-tag length and end-tag length. Element a starts
// at 5 (after "<r>\r\n") and spans 9+1+4 = 14 units. The whole text is 29 units.
TEST(BuildElements, ExtentsOfElements) {
    CXmlDocument doc(u"<r>\r\n<a x='1'>t</a><b/>\r\n</r>");
    EXPECT_EQ(ExtentOf(doc, 0), (Extent{0, 29, 0, 0}));
    EXPECT_EQ(ExtentOf(doc, 1), (Extent{0, 29, 3, 4}));
    EXPECT_EQ(ExtentOf(doc, 2), (Extent{5, 14, 9, 4}));
    EXPECT_EQ(ExtentOf(doc, 3), (Extent{19, 4, 4, 0}));
    EXPECT_EQ(doc.Record(2)->flags, ELEM_FIRST_CHILD | 1);
    EXPECT_EQ(doc.Record(3)->flags, 1u);
    // The first child's prev names the last child, b (record 3), closing the sibling ring.
    EXPECT_EQ(doc.Record(2)->prev, 3);
}

TEST(BuildElements, StrayEndTagKeepsElement) {
    CXmlDocument doc(u"<a>x</b></a>");
    // The stray "</b>" does not end a. a still spans all 12 units, and it is flagged instead.
    EXPECT_EQ(ExtentOf(doc, 1), (Extent{0, 12, 3, 4}));
    EXPECT_EQ(doc.Record(1)->flags, ELEM_FIRST_CHILD | ELEM_BAD_CONTENT);
    EXPECT_TRUE(doc.Record(0)->flags & ELEM_ILL_FORMED);
}

TEST(BuildElements, UnendedInnerElementIsRepaired) {
    CXmlDocument doc(u"<a><b></a>");
    EXPECT_EQ(ExtentOf(doc, 1), (Extent{0, 10, 3, 4}));
    // An unended b ends where its start tag ends: a length of 3, equal to its start tag, with no
    // end tag.
    EXPECT_EQ(ExtentOf(doc, 2), (Extent{3, 3, 3, 0}));
    EXPECT_TRUE(doc.Record(2)->flags & ELEM_UNENDED);
}

TEST(BuildElements, ChildrenOfUnendedElementsArePromoted) {
    // The text ends with a and b open: b's children, then b itself, become following siblings.
    CXmlDocument doc(u"<a><b><c/></b>");
    // a keeps only its start tag and has no children, because b was moved out to follow it.
    EXPECT_EQ(ExtentOf(doc, 1), (Extent{0, 3, 3, 0}));
    EXPECT_EQ(doc.Record(1)->firstChild, 0);
    EXPECT_EQ(doc.Record(1)->next, 2);
    EXPECT_EQ(doc.Record(2)->parent, 0);
    EXPECT_EQ(doc.Record(2)->prev, 1);
    EXPECT_EQ(doc.Record(1)->prev, 2);    // the ring names the new last child
    EXPECT_EQ(doc.Record(2)->flags, 1u);  // keeps its level, loses ELEM_FIRST_CHILD
    EXPECT_EQ(doc.Record(3)->parent, 2);
    CheckIndex(doc);

    // Three unended elements closed by one outer end tag: all become children of r in order.
    CXmlDocument outer(u"<r><a><x/><b><c></r>");
    EXPECT_EQ(outer.GetResultText(),
              u"End tag 'r' at offset 17 does not match start tag 'c' at offset 13");
    const Handle order[] = {2, 3, 4, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(outer.Record(order[i])->parent, 1);
        EXPECT_EQ(outer.Record(order[i])->next, i < 3 ? order[i + 1] : 0);
    }
    // The promoted elements keep the levels of their original nesting (c stays at 3), even though
    // they are now children of r.
    EXPECT_EQ(outer.Record(5)->Level(), 3u);
    EXPECT_EQ(outer.Record(3)->Level(), 2u);
    EXPECT_EQ(ExtentOf(outer, 1), (Extent{0, 20, 3, 4}));
    CheckIndex(outer);
}

TEST(BuildElements, BadContentMovesOutOfUnendedElements) {
    CXmlDocument doc(u"<r><a><b><!x></r>");
    // The bad "<!x>" lay inside a and b, but its flag ends up on r, the element that was properly
    // closed.
    EXPECT_FALSE(doc.Record(2)->flags & ELEM_BAD_CONTENT);
    EXPECT_FALSE(doc.Record(3)->flags & ELEM_BAD_CONTENT);
    EXPECT_TRUE(doc.Record(1)->flags & ELEM_BAD_CONTENT);
}

TEST(BuildElements, OverlongTagsAreRejectedNotTruncated) {
    std::u16string value(1 << 20, u'v');
    CXmlDocument longStart(u"<r><a x='" + value + u"'/></r>");
    EXPECT_FALSE(longStart.CheckWellFormed());
    EXPECT_EQ(longStart.GetResultText(), u"Element tag at offset 3 too long");
    EXPECT_EQ(longStart.Record(1)->firstChild, 0);

    std::u16string name(600, u'n');
    std::u16string text = u"<r><" + name + u"></" + name + u"></r>";
    CXmlDocument longEnd(text);
    // 605 = 3 for "<r>" plus 602 for "<" + 600 names + ">". The overlong end tag leaves the inner
    // element unended, and r's own end tag still counts 4.
    EXPECT_EQ(longEnd.GetResultText(), u"Element end tag at offset 605 too long");
    EXPECT_EQ(ExtentOf(longEnd, 2), (Extent{3, 602, 602, 0}));
    EXPECT_TRUE(longEnd.Record(2)->flags & ELEM_UNENDED);
    EXPECT_EQ(ExtentOf(longEnd, 1).endTag, 4);

    // The longest lengths the index holds are kept exactly.
    std::u16string name508(508, u'n');
    CXmlDocument edge(u"<" + name508 + u"></" + name508 + u">");
    EXPECT_TRUE(edge.CheckWellFormed());
    // The end tag "</" + 508 names + ">" is 511 units, kept whole, while the start tag is 510.
    EXPECT_EQ(ExtentOf(edge, 1).endTag, 511);
}

TEST(BuildElements, DeepNestingNeitherRecursesNorSpillsLevels) {
    const int depth = 1000000;
    std::u16string text;
    text.reserve(depth * 7);
    for (int i = 0; i < depth; ++i)
        text += u"<a>";
    for (int i = 0; i < depth; ++i)
        text += u"</a>";
    CXmlDocument doc(text);
    ASSERT_TRUE(doc.CheckWellFormed());
    EXPECT_EQ(doc.ElementCount(), depth);
    const ElementRecord* deepest = doc.Record(depth);
    // Levels grow by one per depth (record 65536 sits at 65535) and stop at ELEM_LEVEL_MASK
    // instead of spilling into the other flag bits.
    EXPECT_EQ(deepest->Level(), ELEM_LEVEL_MASK);
    EXPECT_EQ(deepest->flags, ELEM_FIRST_CHILD | ELEM_LEVEL_MASK);
    EXPECT_EQ(doc.Record(65536)->Level(), 65535u);
    CXmlDocument copy(doc);
    EXPECT_TRUE(copy.FindElement(u"//a"));
    int steps = 0;
    while (copy.FindChildElement(nullptr) && copy.EnterElement())
        ++steps;
    // The walk starts at the outermost a, so reaching the deepest one takes depth - 1 steps.
    EXPECT_EQ(steps, depth - 1);
    EXPECT_EQ(copy.UnlinkElement(1), 0);  // frees the whole chain without recursion
    EXPECT_EQ(copy.ElementCount(), 0);

    // Unended: every element is promoted once, so this stays linear.
    CXmlDocument unended(text.substr(0, depth * 3));
    EXPECT_EQ(unended.GetResultText(), u"Root element has sibling");
    EXPECT_EQ(unended.Record(0)->firstChild, 1);
    EXPECT_EQ(unended.Record(depth - 1)->next, depth);
}

// sizeof(alphabet) / 2 - 1 counts the alphabet's units without its terminating null. The repeated
// '<' and '>' make tag boundaries frequent.
TEST(BuildElements, RandomAndTruncatedInputNeverBreakTheIndex) {
    const char16_t alphabet[] = u"<<<>>//!?-[]CDATE='\" ab&;#x\r\n";
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        int length = static_cast<int>(random() % 64);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % (sizeof(alphabet) / 2 - 1)];
        SCOPED_TRACE(Narrow(text));
        CXmlDocument doc(text);
        CheckIndex(doc);
        EXPECT_EQ(doc.CheckWellFormed(), doc.GetResultText().empty());
        // Walking every node and reading its text must not fail on any index the parser produced.
        while (doc.NextNode(0) != 0)
            doc.GetElementText();
    }
    const std::u16string sample =
        u"<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e 'x'>]><r a='1' b=\"&lt;\">"
        u"<!-- c --><x>t&amp;<![CDATA[<d>]]></x><y/><?p i?></r>";
    for (size_t n = 0; n <= sample.size(); ++n) {
        SCOPED_TRACE(n);
        CXmlDocument doc(sample.substr(0, n));
        CheckIndex(doc);
        // Of all the prefixes of the sample, only the full text is well-formed. Every shorter cut
        // must report an error yet keep a consistent index.
        EXPECT_EQ(doc.CheckWellFormed(), n == sample.size());
    }
}

}  // namespace
}  // namespace xml
