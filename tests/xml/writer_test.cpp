/*
 * Tests the CXmlDocument writer by building a document from UTF-16 text, moving its main, child or
 * parent position with the find, enter and next calls, and running one edit. Each test then checks
 * the returned bool and the resulting text, and uses IndexMatchesParse to check that the element
 * index still equals what a fresh parse of that text would give. Table-driven tests go through
 * RunRows or local Row arrays, and SCOPED_TRACE names the failing row. Most edits act on the
 * current positions, so the lookups must succeed first. A refused edit must leave the text, the
 * index and DOC_MODIFIED untouched.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <random>
#include <string>

#include <vantrel/xml/xml_document.h>
#include "tests/xml/index_match.h"

namespace xml {
namespace {

using testing::IndexMatchesParse;

// Narrows to UTF-8 so that gtest prints failing values as readable text rather than as char16_t
// units.
std::string N(const std::u16string& s) {
    return U16ToUtf8(s);
}

// One edit on a parsed text: the resulting text, the result, and an index equal to a parse.
struct EditRow {
    const char* what;
    const char16_t* before;
    // Returns the value compared with `result`; because it chains position moves before the edit,
    // a failed move also yields false.
    std::function<bool(CXmlDocument&)> edit;
    bool result;
    const char16_t* after;
};

// Each row gets a fresh document, so rows never see one another's edits.
void RunRows(const std::vector<EditRow>& rows) {
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.what);
        CXmlDocument doc(row.before);
        EXPECT_EQ(row.edit(doc), row.result);
        EXPECT_EQ(N(doc.GetDocumentText()), N(row.after));
        EXPECT_TRUE(IndexMatchesParse(doc));
        // The flag must be set exactly when the text changed, whatever the edit returned: a
        // fragment that goes in as text returns false yet changes the text, so the flag must be
        // set.
        EXPECT_EQ((doc.GetFlags() & DOC_MODIFIED) != 0, std::u16string(row.before) != row.after);
    }
}

// Enters the root element: parent = root, main and child 0.
bool Root(CXmlDocument& doc) {
    // Short-circuits: with no element at the top level, EnterElement is never called and the
    // helper returns false.
    return doc.FindElement(nullptr) && doc.EnterElement();
}

// Each row starts with the main position on the root and no child position, so the new child goes
// after the last existing child unless WRITE_BEFORE is given. For example, "<r/>" with value "x"
// is expanded into start and end tags, and each piece goes on its own CRLF line.
TEST(WriterLayout, AddingChildren) {
    // A child "c" added under the root with the flags given (WRITE_CHILD always).
    struct Row {
        const char16_t* before;
        const char16_t* value;
        uint32_t flags;
        bool ok;
        const char16_t* after;
    } rows[] = {
        {u"<r/>", u"x", 0, true, u"<r>\r\n<c>x</c>\r\n</r>"},
        {u"<p>\r\n<a/>\r\n</p>", nullptr, 0, true, u"<p>\r\n<a/>\r\n<c/>\r\n</p>"},
        {u"<p></p>", nullptr, 0, true, u"<p>\r\n<c/>\r\n</p>"},
        {u"<p>\r\n<a/>\r\n</p>", nullptr, WRITE_BEFORE, true, u"<p>\r\n<c/>\r\n<a/>\r\n</p>"},
        {u"<p/>", u"", WRITE_SPACED_EMPTY, true, u"<p>\r\n<c />\r\n</p>"},
        {u"<p/>", u"v", WRITE_NO_BREAKS, true, u"<p><c>v</c></p>"},
        {u"<p/>", u"<]]>", WRITE_CDATA, true,
         u"<p>\r\n<c><![CDATA[<]]]]><![CDATA[>]]></c>\r\n</p>"},
        {u"<p/>", u"&amp;<", WRITE_KEEP_REFS, true, u"<p>\r\n<c>&amp;&lt;</c>\r\n</p>"},
        {u"<p/>", u"x", WRITE_NO_END_TAG, false, u"<p/>"},
        // Replacing the content would leave the children indexed: the flag is not taken here.
        {u"<p>\r\n<a/>\r\n</p>", nullptr, WRITE_REPLACE_CONTENT, true,
         u"<p>\r\n<a/>\r\n<c/>\r\n</p>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(N(row.after));
        CXmlDocument doc(row.before);
        ASSERT_TRUE(doc.FindElement(nullptr));
        // WRITE_CHILD is OR-ed in so that every row adds under the main element; without it the
        // element would go beside the main element.
        EXPECT_EQ(doc.AddElement(u"c", row.value, row.flags | WRITE_CHILD), row.ok);
        EXPECT_EQ(N(doc.GetDocumentText()), N(row.after));
        EXPECT_TRUE(IndexMatchesParse(doc));
        // Only a successful add moves the child position; the WRITE_NO_END_TAG row with a value
        // fails and leaves the text as it was.
        if (row.ok) {
            EXPECT_EQ(doc.GetChildName(), u"c");
        }
    }
}

// After FindChildElement the child position is on "a", so the new element goes after it (or before
// it with WRITE_BEFORE). A break is written after the new element but none is added before it when
// "a" had none, as the "text" and comment rows show.
TEST(WriterLayout, AppendingAfterTheLastChild) {
    // The child position on the last child "a", as when a tree is built child after child.
    struct Row {
        const char16_t* before;
        const char16_t* value;
        uint32_t flags;
        const char16_t* after;
    } rows[] = {
        {u"<p>\r\n<a/>\r\n</p>", nullptr, 0, u"<p>\r\n<a/>\r\n<c/>\r\n</p>"},
        {u"<p>\r\n<a/>\r\n</p>", u"v&", 0, u"<p>\r\n<a/>\r\n<c>v&amp;</c>\r\n</p>"},
        {u"<p>\r\n<a/>\r\n</p>", nullptr, WRITE_NO_END_TAG, u"<p>\r\n<a/>\r\n<c>\r\n</p>"},
        {u"<p>\r\n<a/>\r\n</p>", nullptr, WRITE_SPACED_EMPTY, u"<p>\r\n<a/>\r\n<c />\r\n</p>"},
        {u"<p><a/>text</p>", nullptr, 0, u"<p><a/><c/>\r\ntext</p>"},
        {u"<p><a/>  <!--x--></p>", nullptr, 0, u"<p><a/>  <c/>\r\n<!--x--></p>"},
        {u"<p><a/></p>", nullptr, WRITE_NO_BREAKS, u"<p><a/><c/></p>"},
        {u"<p>\r\n<a/>\r\n</p>", nullptr, WRITE_BEFORE, u"<p>\r\n<c/>\r\n<a/>\r\n</p>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(N(row.after));
        CXmlDocument doc(row.before);
        ASSERT_TRUE(doc.FindElement(nullptr) && doc.FindChildElement(u"a"));
        EXPECT_TRUE(doc.AddElement(u"c", row.value, row.flags | WRITE_CHILD));
        EXPECT_EQ(N(doc.GetDocumentText()), N(row.after));
        EXPECT_TRUE(IndexMatchesParse(doc));
        EXPECT_EQ(doc.GetChildName(), u"c");
        // Adding a child leaves the main position on the parent "p".
        EXPECT_EQ(doc.GetName(), u"p");
    }
}

// Every fifth round takes its value from the document's own text, so the writer must copy a source
// that the insertion moves.
TEST(WriterLayout, ValuesReadBackAsWritten) {
    // Values of every length up to 40 from units that are escaped, around the lengths at which
    // the writer changes how it scans and copies; some are read from the text they are written
    // into (its last units). Each is appended as a child's text and set as its attribute, then read
    // back.
    std::mt19937 rng(5);
    const std::u16string_view units = u"ab<&>'\"; #\u00e9";
    CXmlDocument doc(u"<r>\r\n<c/>\r\n</r>");
    ASSERT_TRUE(doc.FindElement(nullptr) && doc.FindChildElement(u"c"));
    auto next = [&](int round, std::u16string& value) {
        if (round % 5 == 0) {
            const std::u16string& all = doc.GetDocumentText();
            // Points at a suffix of 0 to 39 units of the current text; an offset of 0 gives the
            // empty string at the text's end.
            const char16_t* piece = all.c_str() + all.size() - rng() % 40;
            // Copies the value before the edit moves the buffer, so the expected string stays
            // valid.
            value = piece;
            return piece;
        }
        // round % 41 walks the lengths 0, 1, ..., 40 and then starts again.
        value.resize(static_cast<size_t>(round % 41));
        for (char16_t& c : value)
            c = units[rng() % units.size()];
        return value.c_str();
    };
    for (int round = 0; round < 400; ++round) {
        std::u16string text, attribute;
        ASSERT_TRUE(doc.AddElement(u"v", next(round, text), WRITE_CHILD)) << N(text);
        // Sets the attribute on the child just added, which AddElement made the child position.
        ASSERT_TRUE(doc.SetAttribute(doc.ChildPosition(), u"a", next(round, attribute)));
        EXPECT_EQ(doc.GetChildText(), text);
        EXPECT_EQ(doc.GetChildAttribute(u"a"), attribute);
        // Integers are formatted by the writer itself: against the library's formatting.
        const int32_t number = round < 4 ? std::array{0, -10, INT32_MAX, INT32_MIN}[round]
                                         : static_cast<int32_t>(rng()) >> (round % 31);
        ASSERT_TRUE(doc.SetAttribute(doc.ChildPosition(), u"n", number));
        EXPECT_EQ(N(doc.GetChildAttribute(u"n")), std::to_string(number));
    }
    // Checked once after all 400 children, so the index must stay consistent across every edit.
    EXPECT_TRUE(IndexMatchesParse(doc));
}

// InsertText(pos, count, text) replaces `count` units at `pos`, and both arguments are clamped to
// the text's end.
TEST(WriterPrimitives, InsertTextStaysInsideTheText) {
    CXmlDocument doc(u"<r/>");
    doc.InsertText(10, 0, u"x");  // past the end: at the end
    EXPECT_EQ(N(doc.GetDocumentText()), "<r/>x");
    doc.InsertText(3, 99, u"");  // more than there is: up to the end
    EXPECT_EQ(N(doc.GetDocumentText()), "<r/");
    // Pieces of the text itself, alone and among others, survive the move that makes room.
    const std::u16string& text = doc.GetDocumentText();
    // The inserted piece is a view into the very buffer being changed; the result shows "<r" read
    // before the move.
    doc.InsertText(0, 0, std::u16string_view(text).substr(0, 2));
    EXPECT_EQ(N(doc.GetDocumentText()), "<r<r/");
    // The middle piece "<r/" again views the document's own text.
    const std::u16string_view pieces[] = {u"[", std::u16string_view(text).substr(2, 3), u"]"};
    // Replaces the first unit "<" of "<r<r/" with "[" + "<r/" + "]", giving "[<r/]r<r/".
    doc.InsertText(0, 1, pieces, 3);
    EXPECT_EQ(N(doc.GetDocumentText()), "[<r/]r<r/");
}

// Without WRITE_CHILD the element goes beside the main element, and the integer overload writes
// the number as its text. An empty document gets its root followed by a CRLF. WRITE_CHILD with no
// main position is refused.
TEST(WriterLayout, AddingAtTheMainLevel) {
    RunRows({
        {"after the main element", u"<p><a/><b/></p>",
         [](CXmlDocument& d) { return Root(d) && d.FindElement(u"a") && d.AddElement(u"c", 1); },
         true, u"<p><a/><c>1</c>\r\n<b/></p>"},
        {"root of an empty document", u"",
         [](CXmlDocument& d) { return d.AddElement(u"r", nullptr); }, true, u"<r/>\r\n"},
        {"child without a main element", u"<p/>",
         [](CXmlDocument& d) { return d.AddElement(u"e", u"x", WRITE_CHILD); }, false, u"<p/>"},
    });
}

// WRITE_NO_END_TAG writes only "<e>" and marks the record ELEM_UNENDED. The first child added
// under it writes "</e>" and clears the mark.
TEST(WriterLayout, ElementWithoutEndTagGetsOneWithItsFirstChild) {
    CXmlDocument doc(u"<p/>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.AddElement(u"e", nullptr, WRITE_CHILD | WRITE_NO_END_TAG));
    EXPECT_EQ(doc.GetDocumentText(), u"<p>\r\n<e>\r\n</p>");
    EXPECT_TRUE(doc.Record(doc.ChildPosition())->flags & ELEM_UNENDED);
    ASSERT_TRUE(doc.EnterElement());  // main = e
    ASSERT_TRUE(doc.AddElement(u"c", nullptr, WRITE_CHILD));
    EXPECT_EQ(doc.GetDocumentText(), u"<p>\r\n<e>\r\n<c/>\r\n</e>\r\n</p>");
    EXPECT_FALSE(doc.Record(doc.MainPosition())->flags & ELEM_UNENDED);
    EXPECT_TRUE(IndexMatchesParse(doc));
}

// AddNode escapes text and refuses a CDATA value that holds "]]>" and an unknown type. AddMarkup
// inserts an ill-formed or multi-element fragment anyway but returns false.
TEST(WriterLayout, NodesAndMarkup) {
    RunRows({
        {"comment after the main element", u"<r><a/></r>",
         [](CXmlDocument& d) {
             return Root(d) && d.FindElement(nullptr) && d.AddNode(NODE_COMMENT, u"c");
         },
         true, u"<r><a/><!--c-->\r\n</r>"},
        {"text has no breaks", u"<r><a/></r>",
         [](CXmlDocument& d) {
             return Root(d) && d.FindElement(nullptr) && d.AddNode(NODE_TEXT, u"1<2");
         },
         true, u"<r><a/>1&lt;2</r>"},
        {"CDATA holding its terminator", u"<r/>",
         [](CXmlDocument& d) { return Root(d) && d.AddNode(NODE_CDATA, u"]]>"); }, false, u"<r/>"},
        {"one-unit declaration at the end: its name reads nothing beyond it", u"<root/>",
         [](CXmlDocument& d) {
             // NODE_DOCTYPE with WRITE_NO_BREAKS writes the value as it is, so "x" is the last
             // unit of the text.
             if (!d.FindElement(nullptr) || !d.AddNode(NODE_DOCTYPE, u"x", WRITE_NO_BREAKS))
                 return false;
             const CXmlDocument copy(d);  // its text's buffer ends right after the terminator
             // The row's true result also asserts that reading the name from the copy, whose
             // buffer ends at the text, yields nothing.
             return copy.GetName().empty();
         },
         true, u"<root/>x"},
        {"unknown node type", u"<r/>",
         [](CXmlDocument& d) { return Root(d) && d.AddNode(0x400, u"x"); }, false, u"<r/>"},
        {"markup fragment as a child", u"<r/>",
         [](CXmlDocument& d) {
             // The surrounding blanks of the fragment are not written; the fragment is placed on
             // its own line like an added child.
             return d.FindElement(nullptr) && d.AddMarkup(u" <a x='1'><b/></a> ", WRITE_CHILD);
         },
         true, u"<r>\r\n<a x='1'><b/></a>\r\n</r>"},
        {"ill-formed fragment goes in as text", u"<r/>",
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.AddMarkup(u"<a><b></a>", WRITE_CHILD);
         },
         false, u"<r><a><b></a></r>"},
        {"ill-formed fragment after text", u"<r><a/></r>",
         [](CXmlDocument& d) {
             return Root(d) && d.FindElement(nullptr) && d.AddMarkup(u"x<a><b></a>");
         },
         false, u"<r><a/>x<a><b></a></r>"},
        {"fragment at the top level", u"<r/>",
         [](CXmlDocument& d) { return d.FindElement(nullptr) && d.AddMarkup(u"<a><b/></a>"); },
         true, u"<r/><a><b/></a>\r\n"},
        {"two elements: added, but false", u"<r/>",
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.AddMarkup(u"<a/><b/>", WRITE_CHILD);
         },
         false, u"<r>\r\n<a/><b/>\r\n</r>"},
        {"inner markup replaced", u"<r><a><b/></a></r>",
         [](CXmlDocument& d) {
             // Replaces everything between the main element's tags, keeping the tags.
             return Root(d) && d.FindElement(nullptr) && d.ReplaceInnerMarkup(u"x<c/>y");
         },
         true, u"<r><a>x<c/>y</a></r>"},
        {"inner markup of an empty element", u"<r><a/></r>",
         [](CXmlDocument& d) {
             // The empty tag "<a/>" is expanded into start and end tags to hold the new content.
             return Root(d) && d.FindElement(nullptr) && d.ReplaceInnerMarkup(u"<c/>");
         },
         true, u"<r><a><c/></a></r>"},
    });
}

// SetAttribute writes new and replaced values in single quotes, escaping '<', '&' and the
// apostrophe. Handle 0 addresses the current non-element node, such as an instruction.
// SetElementText refuses an element with children and empty text for a text node.
TEST(WriterLayout, AttributesAndText) {
    RunRows({
        {"new attribute, escaped", u"<a/>",
         [](CXmlDocument& d) {
             // Handle 0 in later rows means the current node; here the main element is named
             // explicitly.
             return d.FindElement(nullptr) && d.SetAttribute(d.MainPosition(), u"v", u"1<2");
         },
         true, u"<a v='1&lt;2'/>"},
        {"value read from the text it is written into", u"<a/>\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n",
         [](CXmlDocument& d) {
             // The text moves (and may grow) under the value while it is written.
             return d.FindElement(nullptr) &&
                    d.SetAttribute(d.MainPosition(), u"v", d.GetDocumentText().c_str() + 4);
         },
         true, u"<a v='\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n'/>\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"},
        {"replaced value", u"<a v='1&lt;2'/>",
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.SetAttribute(d.MainPosition(), u"v", u"3");
         },
         true, u"<a v='3'/>"},
        {"replaced double-quoted and unquoted values", u"<a x=\"1\" y=2 >t</a>",
         [](CXmlDocument& d) {
             // Both old quoting styles are rewritten with single quotes; "'" becomes "&apos;"
             // because single quotes delimit the value.
             return d.FindElement(nullptr) && d.SetAttribute(d.MainPosition(), u"x", u"'") &&
                    d.SetAttribute(d.MainPosition(), u"y", 7);
         },
         true, u"<a x='&apos;' y='7' >t</a>"},
        {"bare attribute gets a value", u"<a flag></a>",
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.SetAttribute(d.MainPosition(), u"flag", u"1");
         },
         true, u"<a flag='1'></a>"},
        {"removed with its space", u"<a x='1' v='2'/>",
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.RemoveAttribute(d.MainPosition(), u"v");
         },
         true, u"<a x='1'/>"},
        {"removing a missing attribute", u"<a x='1'/>",
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.RemoveAttribute(d.MainPosition(), u"v");
         },
         false, u"<a x='1'/>"},
        {"declaration attribute", u"<?xml version='1.0'?><r/>",
         [](CXmlDocument& d) {
             // The new attribute is inserted before the declaration's closing "?>".
             return d.NextNode(NODE_PI) == NODE_PI && d.SetAttribute(0, u"encoding", u"UTF-8");
         },
         true, u"<?xml version='1.0' encoding='UTF-8'?><r/>"},
        {"instruction after an element", u"<r><a/><?p x='1'?><b/></r>",
         [](CXmlDocument& d) {
             // After NextNode the instruction is the current node, while MainPosition stays on
             // "a"; the row expects its edits to land in the instruction.
             return Root(d) && d.FindElement(u"a") && d.NextNode(NODE_PI) == NODE_PI &&
                    d.SetAttribute(d.MainPosition(), u"y", u"2") &&
                    d.RemoveAttribute(d.MainPosition(), u"x") && d.GetAttribute(u"y") == u"2";
         },
         true, u"<r><a/><?p y='2'?><b/></r>"},
        {"text of an empty element", u"<r><x/></r>",
         [](CXmlDocument& d) {
             return Root(d) && d.FindElement(nullptr) && d.SetElementText(d.MainPosition(), u"a&b");
         },
         true, u"<r><x>a&amp;b</x></r>"},
        {"text replaced as CDATA", u"<r><x>old</x></r>",
         [](CXmlDocument& d) {
             return Root(d) && d.FindElement(nullptr) &&
                    d.SetElementText(d.MainPosition(), u"<n>", WRITE_CDATA);
         },
         true, u"<r><x><![CDATA[<n>]]></x></r>"},
        {"text of an element with children", u"<r><x><y/></x></r>",
         [](CXmlDocument& d) {
             return Root(d) && d.FindElement(nullptr) && d.SetElementText(d.MainPosition(), u"t");
         },
         false, u"<r><x><y/></x></r>"},
        {"text of a current comment", u"<r><!--a--></r>",
         [](CXmlDocument& d) {
             return Root(d) && d.NextNode(0) == NODE_COMMENT &&
                    d.SetElementText(d.MainPosition(), u"bb");
         },
         true, u"<r><!--bb--></r>"},
        {"empty text of a current text node", u"<r>t</r>",
         [](CXmlDocument& d) {
             // Empty text for a text node is refused rather than removing the node.
             return Root(d) && d.NextNode(0) == NODE_TEXT && d.SetElementText(0, u"");
         },
         false, u"<r>t</r>"},
        {"attribute of an instruction without target",
         u"<?"
         u"?><r/>",
         [](CXmlDocument& d) {
             // An instruction without a target has no attributes to set.
             return d.NextNode(NODE_PI) == NODE_PI && d.SetAttribute(0, u"n", u"v");
         },
         false,
         u"<?"
         u"?><r/>"},
        {"path created", u"<r/>", [](CXmlDocument& d) { return d.SetTextAtPath(u"/r/a/b", u"v"); },
         true, u"<r>\r\n<a>\r\n<b>v</b>\r\n</a>\r\n</r>"},
        {"path matched", u"<r><a>1</a><a>2</a></r>",
         [](CXmlDocument& d) { return d.SetTextAtPath(u"/r/a[2]", u"x"); }, true,
         u"<r><a>1</a><a>x</a></r>"},
        {"predicate in the missing part", u"<r/>",
         [](CXmlDocument& d) { return d.SetTextAtPath(u"/r/a[2]", u"x"); }, false, u"<r/>"},
    });
}

// RemoveElement also takes the whitespace that follows the element. RemoveCurrentNode on an
// element leaves the whitespace in place.
TEST(WriterLayout, Removal) {
    RunRows({
        {"element with its following whitespace", u"<p>\r\n<a/>\r\n<b/>\r\n</p>",
         [](CXmlDocument& d) { return Root(d) && d.FindElement(u"a") && d.RemoveElement(); }, true,
         u"<p>\r\n<b/>\r\n</p>"},
        {"child element", u"<p><a>x</a> text</p>",
         [](CXmlDocument& d) { return d.FindChildElement(u"a") && d.RemoveChildElement(); }, true,
         u"<p> text</p>"},
        {"current element node without its whitespace", u"<p><a/> <b/></p>",
         [](CXmlDocument& d) { return Root(d) && d.FindElement(u"b") && d.RemoveCurrentNode(); },
         true, u"<p><a/> </p>"},
        {"comment node", u"<p>x<!--c-->y</p>",
         [](CXmlDocument& d) {
             return Root(d) && d.NextNode(NODE_COMMENT) == NODE_COMMENT && d.RemoveCurrentNode();
         },
         true, u"<p>xy</p>"},
        {"nothing current", u"<p/>", [](CXmlDocument& d) { return d.RemoveCurrentNode(); }, false,
         u"<p/>"},
    });
}

// Reading the text, a node that starts with "<?" and is never closed would swallow indexed markup;
// the walk must stop at the next indexed element or end tag instead.
TEST(WriterRemoval, NodeRunningOverIndexedMarkupEndsThere) {
    // A declaration written before the root makes "<?" that no "?>" ends: read from the text, the
    // instruction would run over the element and the parent's end tag.
    CXmlDocument doc(u"<p><r/></p>");
    ASSERT_TRUE(Root(doc) && doc.FindElement(u"r"));
    ASSERT_TRUE(doc.AddNode(NODE_DOCTYPE, u"<?", WRITE_BEFORE | WRITE_NO_BREAKS));
    ASSERT_EQ(doc.GetDocumentText(), u"<p><?<r/></p>");
    doc.ResetPosition();
    ASSERT_TRUE(Root(doc));
    // The unended "<?" is reported as NODE_ERROR, two units long, and the walk then resumes at
    // "<r/>".
    EXPECT_EQ(doc.NextNode(0), NODE_ERROR);
    EXPECT_EQ(doc.CurrentNodeLength(), 2);
    EXPECT_EQ(doc.NextNode(0), NODE_ELEMENT);
    EXPECT_EQ(doc.GetName(), u"r");
    // After the element the rest of the text is still an unended instruction; it stops at the
    // parent's end tag, and the walk ends there.
    ASSERT_TRUE(doc.AddNode(NODE_DOCTYPE, u"<?", WRITE_NO_BREAKS));
    ASSERT_EQ(doc.GetDocumentText(), u"<p><?<r/><?</p>");
    EXPECT_EQ(doc.CurrentNodeLength(), 2);
    // NextNode returns 0 when the parent's content is exhausted.
    EXPECT_EQ(doc.NextNode(0), 0);

    // Removing the first node takes its two units and nothing the index holds.
    doc.ResetPosition();
    ASSERT_TRUE(Root(doc));
    ASSERT_EQ(doc.NextNode(0), NODE_ERROR);
    ASSERT_TRUE(doc.RemoveCurrentNode());
    EXPECT_EQ(doc.GetDocumentText(), u"<p><r/><?</p>");
    doc.ResetPosition();
    ASSERT_TRUE(Root(doc) && doc.FindElement(u"r"));
    // "<p><r/><?</p>" puts r at 3, and the parent spans 3 + 4 + 2 + 4 = 13 units.
    EXPECT_EQ(doc.Record(doc.MainPosition())->start, 3);
    EXPECT_EQ(doc.Record(doc.ParentPosition())->length, 13);
}

// Removing the main element makes its previous sibling main, and a position saved on the removed
// element can no longer be restored. Removing the first sibling leaves main 0, so the next
// FindElement starts from the beginning.
TEST(WriterRemoval, PositionsAfterRemoving) {
    CXmlDocument doc(u"<p><a/><b/><c/></p>");
    ASSERT_TRUE(Root(doc) && doc.FindElement(u"b"));
    ASSERT_TRUE(doc.SavePosition(u"b"));
    ASSERT_TRUE(doc.RemoveElement());
    EXPECT_EQ(doc.GetName(), u"a");
    EXPECT_FALSE(doc.RestorePosition(u"b"));
    ASSERT_TRUE(doc.RemoveElement());
    EXPECT_EQ(doc.MainPosition(), 0);
    ASSERT_TRUE(doc.FindElement(nullptr));
    EXPECT_EQ(doc.GetName(), u"c");

    // The node before a removed node becomes current.
    CXmlDocument nodes(u"<p>x<!--c--><?t?></p>");
    ASSERT_TRUE(Root(nodes));
    ASSERT_EQ(nodes.NextNode(NODE_PI), NODE_PI);
    ASSERT_TRUE(nodes.RemoveCurrentNode());
    EXPECT_EQ(nodes.CurrentNodeType(), NODE_COMMENT);
    ASSERT_TRUE(nodes.RemoveCurrentNode());
    EXPECT_EQ(nodes.CurrentNodeType(), NODE_TEXT);
    EXPECT_EQ(nodes.GetElementText(), u"x");
}

// ELEM_BAD_CONTENT stays set while any stray end tag or rejected token remains in the element, and
// it is cleared only when the last one is removed.
TEST(WriterRemoval, LastStrayEndTagClearsBadContent) {
    CXmlDocument doc(u"<p>a</x>b</y></p>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    Handle p = doc.MainPosition();
    ASSERT_TRUE(doc.Record(p)->flags & ELEM_BAD_CONTENT);
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_EQ(doc.NextNode(NODE_LONE_END_TAG), NODE_LONE_END_TAG);
    ASSERT_TRUE(doc.RemoveCurrentNode());
    EXPECT_TRUE(doc.Record(p)->flags & ELEM_BAD_CONTENT) << "</y> is still there";
    ASSERT_EQ(doc.NextNode(NODE_LONE_END_TAG), NODE_LONE_END_TAG);
    ASSERT_TRUE(doc.RemoveCurrentNode());
    EXPECT_EQ(doc.GetDocumentText(), u"<p>ab</p>");
    EXPECT_FALSE(doc.Record(p)->flags & ELEM_BAD_CONTENT);

    // The same for the last rejected token.
    CXmlDocument rejected(u"<p>a<1>b</p>");
    ASSERT_TRUE(rejected.FindElement(nullptr) && rejected.EnterElement());
    p = rejected.ParentPosition();
    ASSERT_TRUE(rejected.Record(p)->flags & ELEM_BAD_CONTENT);
    ASSERT_EQ(rejected.NextNode(NODE_ERROR), NODE_ERROR);
    ASSERT_TRUE(rejected.RemoveCurrentNode());
    EXPECT_EQ(rejected.GetDocumentText(), u"<p>ab</p>");
    EXPECT_FALSE(rejected.Record(p)->flags & ELEM_BAD_CONTENT);
}

// Edits that would break the markup or the tag-length fields change nothing.
TEST(WriterLimits, RefusedEditsLeaveTextAndIndexAlone) {
    // An end tag of "</" + 600 units + ">" exceeds the 512-unit limit.
    const std::u16string longName(600, u'n');
    // A value this long would push the start tag past 2^20 units.
    const std::u16string hugeValue((1 << 20), u'v');
    // Adding a child or text to this element would require writing an end tag of 603 units.
    const std::u16string longEmpty = u"<" + longName + u"/>";
    struct Row {
        const char* what;
        std::u16string text;
        std::function<bool(CXmlDocument&)> edit;
    } rows[] = {
        {"element name with a blank", u"<r/>",
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.AddElement(u"a b", nullptr, WRITE_CHILD);
         }},
        {"empty element name", u"<r/>",
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.AddElement(u"", nullptr, WRITE_CHILD);
         }},
        {"element name with a quote", u"<r/>",
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.AddElement(u"a'", nullptr, WRITE_CHILD);
         }},
        {"node element name with a slash", u"<r/>",
         [](CXmlDocument& d) { return Root(d) && d.AddNode(NODE_ELEMENT, u"a/b"); }},
        {"attribute name with '='", u"<r/>",
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.SetAttribute(d.MainPosition(), u"a=b", u"1");
         }},
        {"attribute name with '>'", u"<r/>",
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.SetAttribute(d.MainPosition(), u"a>", u"1");
         }},
        {"end tag of 512 units", u"<r/>",
         [&](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.AddElement(longName.c_str(), u"x", WRITE_CHILD);
         }},
        {"parent end tag of 512 units", longEmpty,
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.AddElement(u"c", nullptr, WRITE_CHILD);
         }},
        {"parent end tag via text", longEmpty,
         [](CXmlDocument& d) {
             return d.FindElement(nullptr) && d.SetElementText(d.MainPosition(), u"t");
         }},
        {"start tag of 2^20 units", u"<r/>",
         [&](CXmlDocument& d) {
             return d.FindElement(nullptr) &&
                    d.SetAttribute(d.MainPosition(), u"a", hugeValue.c_str());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CXmlDocument doc(row.text);
        const std::u16string before = doc.GetDocumentText();
        EXPECT_FALSE(row.edit(doc));
        EXPECT_EQ(doc.GetDocumentText(), before);
        // A refused edit must not mark the document as modified.
        EXPECT_FALSE(doc.GetFlags() & DOC_MODIFIED);
        EXPECT_TRUE(IndexMatchesParse(doc));
    }
    // Just inside the limits both work and the index still matches.
    CXmlDocument doc(u"<r/>");
    ASSERT_TRUE(doc.FindElement(nullptr));
    // "</" + 508 units + ">" is 511 units, one below the limit.
    EXPECT_TRUE(doc.AddElement(std::u16string(508, u'n').c_str(), u"x", WRITE_CHILD));
    // "<r" + " a='" + value + "'" + ">" comes to 8 + (2^20 - 9) = 2^20 - 1 units, the largest
    // start tag accepted.
    EXPECT_TRUE(
        doc.SetAttribute(doc.MainPosition(), u"a", std::u16string((1 << 20) - 9, u'v').c_str()));
    EXPECT_EQ(doc.Record(doc.MainPosition())->StartTagLength(), (1 << 20) - 1);
    EXPECT_TRUE(IndexMatchesParse(doc));
}

}  // namespace
}  // namespace xml
