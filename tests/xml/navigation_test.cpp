/*
 * Tests moving through a parsed CXmlDocument and reading from where it stands. The document keeps
 * three handles, parent, main and child element, which Positions captures. Searches, EnterElement,
 * LeaveElement and NextNode move these handles, and the checks compare all three after each move.
 * Further tests cover masked node walks, node and attribute ranges, text and markup reads, element
 * paths, and the short name and attribute lookups checked against the general ones.
 */
#include "tests/xml/xml_test_support.h"

#include <vantrel/xml/xml_access.h>
#include <vector>

namespace xml {
namespace {

using testing::Narrow;

constexpr const char16_t* kSample = u"<r><a/><b/><a id='2'/></r>";

struct Positions {
    Handle parent, main, child;
    bool operator==(const Positions&) const = default;
};

Positions PositionsOf(const CXmlDocument& doc) {
    return {doc.ParentPosition(), doc.MainPosition(), doc.ChildPosition()};
}

// Lets gtest print a Positions in failure messages.
void PrintTo(const Positions& p, std::ostream* os) {
    *os << "{" << p.parent << ", " << p.main << ", " << p.child << "}";
}

// r = 1, a = 2, b = 3, a[2] = 4.
TEST(FindElement, PathsFromInsideTheRoot) {
    const struct {
        const char16_t* path;
        bool found;
        Handle main;
    } rows[] = {
        {u"a", true, 2},
        {u"a[2]", true, 4},
        {u"a[3]", false, 0},
        {u"a[@id='2']", true, 4},
        {u"a[@id=\"2\"]", true, 4},
        {u"a[@id=2]", true, 4},
        {u"a[@id]", true, 4},
        {u"a[@id='3']", false, 0},
        {u"b[@id]", false, 0},
        {u"*", true, 2},
        {u"", true, 2},
        {u"c", false, 0},
        {u"/r/b", true, 3},
        {u"/r/a[2]", true, 4},
        {u"//b", true, 3},
        {u"/x/b", false, 0},
        {u"//r/a", false, 0},
        {u"a[@id=2]x", true, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.path));
        CXmlDocument doc(kSample);
        // SetPosition takes the parent, main and child handles in that order.
        doc.SetPosition(1, 0, 0);  // inside r, before its first child
        EXPECT_EQ(doc.FindElement(row.path), row.found);
        // A search changes only the main position: on success it becomes the found element, and on
        // failure it stays where it was, here 0. '' and '*' take the first element. A predicate
        // value may be quoted either way or unquoted, and text after a closing predicate is
        // ignored. '//r/a' fails from inside r.
        EXPECT_EQ(PositionsOf(doc), (Positions{1, row.found ? row.main : 0, 0}));
    }
}

TEST(FindElement, RepeatedSearchMovesOnAndStopsAtTheEnd) {
    CXmlDocument doc(kSample);
    doc.SetPosition(1, 0, 0);
    EXPECT_TRUE(doc.FindElement(u"a"));
    EXPECT_EQ(doc.MainPosition(), 2);
    EXPECT_TRUE(doc.FindElement(u"a"));
    EXPECT_EQ(doc.MainPosition(), 4);
    // Past the last match the search fails and leaves the main position at 4.
    EXPECT_FALSE(doc.FindElement(u"a"));
    EXPECT_EQ(doc.MainPosition(), 4);

    // From the top level: a descendant search reaches into r, an absolute one lands under r.
    doc.ResetPosition();
    EXPECT_TRUE(doc.FindElement(u"//b"));
    // From the top level, '//b' also sets the parent to r, while '*' matches r itself with parent
    // 0.
    EXPECT_EQ(PositionsOf(doc), (Positions{1, 3, 0}));
    doc.ResetPosition();
    EXPECT_TRUE(doc.FindElement(u"*"));
    EXPECT_EQ(PositionsOf(doc), (Positions{0, 1, 0}));
}

TEST(FindElement, ChildPredicateAndDecodedValues) {
    CXmlDocument doc(u"<r><i k='a&amp;b'><n/></i><i k='x'><m/></i></r>");
    doc.SetPosition(1, 0, 0);
    // Handles here are r=1, the first i=2, n=3, the second i=4 and m=5, so 'i[m]' picks the i that
    // has an m child.
    EXPECT_TRUE(doc.FindElement(u"i[m]"));
    EXPECT_EQ(doc.MainPosition(), 4);
    doc.SetPosition(1, 0, 0);
    // The predicate 'a&amp;b' matches the attribute written as 'a&amp;b', while 'a&b;' matches
    // neither i.
    EXPECT_TRUE(doc.FindElement(u"i[@k='a&amp;b']"));
    EXPECT_EQ(doc.MainPosition(), 2);
    doc.SetPosition(1, 0, 0);
    EXPECT_FALSE(doc.FindElement(u"i[@k='a&b;']"));
}

TEST(FindElement, IgnoreCaseAppliesToSegments) {
    CXmlDocument doc;
    doc.SetFlags(DOC_IGNORE_CASE);
    doc.SetDocumentText(u"<Root><Item/></Root>");
    // With DOC_IGNORE_CASE, 'root' and 'ITEM' match 'Root' and 'Item'.
    EXPECT_TRUE(doc.FindElement(u"/root/ITEM"));
    EXPECT_EQ(doc.MainPosition(), 2);
}

TEST(Moves, ChildEnterLeaveAndPrevious) {
    CXmlDocument doc(kSample);
    // With nothing selected, FindChildElement first makes the root the main element and then
    // searches its children.
    EXPECT_TRUE(doc.FindChildElement(u"b"));  // first moves to the root
    EXPECT_EQ(PositionsOf(doc), (Positions{0, 1, 3}));
    // A failed child search keeps the child position.
    EXPECT_FALSE(doc.FindChildElement(u"b"));
    EXPECT_EQ(PositionsOf(doc), (Positions{0, 1, 3}));
    EXPECT_TRUE(doc.EnterElement());
    // EnterElement makes the child the main element and the old main element the parent.
    EXPECT_EQ(PositionsOf(doc), (Positions{1, 3, 0}));
    EXPECT_TRUE(doc.FindPrevElement(u"a"));
    EXPECT_EQ(doc.MainPosition(), 2);
    EXPECT_FALSE(doc.FindPrevElement(nullptr));
    EXPECT_TRUE(doc.LeaveElement());
    // LeaveElement makes the parent the main element again and the element left the child
    // position. At the top level it fails.
    EXPECT_EQ(PositionsOf(doc), (Positions{0, 1, 2}));
    EXPECT_FALSE(doc.LeaveElement());
    EXPECT_FALSE(doc.FindPrevChildElement(nullptr));  // a is the first child
    doc.ResetChildPosition();
    EXPECT_TRUE(doc.FindPrevChildElement(nullptr));
    EXPECT_EQ(doc.ChildPosition(), 4);  // from 0: the last child
    EXPECT_TRUE(doc.FindPrevChildElement(u"b"));
    EXPECT_EQ(doc.ChildPosition(), 3);

    CXmlDocument empty(u"<!-- nothing -->");
    EXPECT_FALSE(empty.FindChildElement(u"a"));
    // A document without elements fails the search and leaves all three positions at 0.
    EXPECT_EQ(PositionsOf(empty), (Positions{0, 0, 0}));
}

TEST(NextNode, StepsThroughTheLevel) {
    CXmlDocument doc(u"<r>x<!--c--><a/></r>");
    doc.SetPosition(1, 0, 0);
    // Starting inside r, NextNode steps over each node of that level. A text node is named
    // '#text'.
    EXPECT_EQ(doc.NextNode(0), NODE_TEXT);
    EXPECT_EQ(doc.GetName(), u"#text");
    EXPECT_EQ(doc.NextNode(0), NODE_COMMENT);
    EXPECT_EQ(doc.GetElementText(), u"c");
    // EnterElement fails while the current node is a comment.
    EXPECT_FALSE(doc.EnterElement());
    EXPECT_EQ(doc.NextNode(0), NODE_ELEMENT);
    EXPECT_EQ(doc.MainPosition(), 2);
    EXPECT_EQ(doc.NextNode(0), 0);
    // At the end, NextNode returns 0 and leaves the main position on the last element it passed.
    EXPECT_EQ(doc.MainPosition(), 2);
}

// A walk under a mask sees exactly the nodes of the full walk that the mask lets through, in
// every level of documents with each kind of node, blanks before elements and unended elements.
TEST(NextNode, MaskedWalksAreSubsequencesOfTheFullWalk) {
    struct Node {
        int32_t type, offset, length;
        Handle main;
        bool operator==(const Node&) const = default;
    };
    const auto walk = [](CXmlDocument& doc, Handle parent, int32_t mask) {
        std::vector<Node> nodes;
        // Places the walk inside parent; a parent of 0 walks the top level.
        doc.SetPosition(parent == 0 ? 0 : doc.Record(parent)->parent, 0, 0);
        if (parent != 0) doc.SetPosition(parent, 0, 0);
        for (int32_t type; (type = doc.NextNode(mask)) != 0;)
            nodes.push_back(
                {type, doc.CurrentNodeOffset(), doc.CurrentNodeLength(), doc.MainPosition()});
        return nodes;
    };
    // '~X & 0xFF' keeps every type bit of the low byte except X.
    const int32_t masks[] = {NODE_ELEMENT, NODE_ELEMENT | NODE_TEXT, ~NODE_WHITESPACE & 0xFF,
                             ~NODE_ELEMENT & 0xFF, NODE_WHITESPACE | NODE_ELEMENT};
    for (const char16_t* text :
         {u"<?xml version='1.0'?>\n<r>\n <a x='1'>t</a>  <!--c-->\n<?p d?><b/>x<c>\r\n</c> "
          u"\n</r>\n",
          u"<r> <a><b> <c/>  </r>", u"<r><![CDATA[ ]]><a/>\t<a/>&amp; </r>"}) {
        CXmlDocument doc(text);
        // After a parse, handles run from 1 to ElementCount(), and 0 stands for the top level, so
        // every level is walked.
        for (Handle parent = 0; parent <= doc.ElementCount(); ++parent) {
            const std::vector<Node> all = walk(doc, parent, 0);
            for (int32_t mask : masks) {
                std::vector<Node> expected;
                for (const Node& n : all)
                    if (n.type & mask) expected.push_back(n);
                // Only the mask differs between walks. Each masked result must therefore equal the
                // full walk filtered by type, with the same offsets, lengths and main positions.
                EXPECT_TRUE(walk(doc, parent, mask) == expected)
                    << Narrow(text) << " level " << parent << " mask " << mask;
            }
        }
    }
}

TEST(NextNode, MasksSkipTypesAndElementsWhole) {
    CXmlDocument doc(
        u"<?xml version='1.0'?>\n<!DOCTYPE r>\n<r><a><!--in--></a><!--out--></b>?</r>");
    const struct {
        int32_t mask;
        std::vector<int32_t> types;
        std::vector<std::u16string> names;
    } rows[] = {
        {0,
         {NODE_PI, NODE_WHITESPACE, NODE_DOCTYPE, NODE_WHITESPACE, NODE_ELEMENT},
         {u"xml", u"#text", u"r", u"#text", u"r"}},
        {NODE_COMMENT | NODE_DOCTYPE, {NODE_DOCTYPE}, {u"r"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mask);
        doc.ResetPosition();
        for (size_t i = 0; i < row.types.size(); ++i) {
            // Mask 0 lets every type through. A PI is named by its target, whitespace by '#text',
            // and the DOCTYPE by its root name.
            EXPECT_EQ(doc.NextNode(row.mask), row.types[i]);
            EXPECT_EQ(doc.GetName(), row.names[i]);
        }
        EXPECT_EQ(doc.NextNode(row.mask), 0);
    }
    // Inside r: the comment inside a is not seen; a lone end tag and text follow.
    doc.SetPosition(1, 0, 0);
    // The masked-out element a is skipped whole, so the first comment seen is the one after it.
    // The main position still reports a, the last element passed.
    EXPECT_EQ(doc.NextNode(NODE_COMMENT | NODE_LONE_END_TAG | NODE_TEXT), NODE_COMMENT);
    EXPECT_EQ(doc.GetElementText(), u"out");
    EXPECT_EQ(doc.MainPosition(), 2);
    EXPECT_EQ(doc.NextNode(NODE_LONE_END_TAG), NODE_LONE_END_TAG);
    EXPECT_EQ(doc.GetName(), u"b");
    // A lone end tag gives its tag name both as its name and as its text.
    EXPECT_EQ(doc.GetElementText(), u"b");
    EXPECT_EQ(doc.NextNode(NODE_TEXT), NODE_TEXT);
    int32_t offset, length, inner, innerLength;
    // NodeRange returns the node's offset and length in the document text, and its inner range
    // through the pointers.
    EXPECT_TRUE(doc.NodeRange(offset, length, &inner, &innerLength));
    EXPECT_EQ(doc.GetDocumentText().substr(offset, length), u"?");
    EXPECT_EQ(doc.NextNode(0), 0);
}

// The tokenizer takes "<![C" up to "]]>" as a CDATA section, so a short one is shorter than its
// "<![CDATA[" opening: its inner range must still lie inside it.
TEST(NextNode, InnerRangesStayInsideShortNodes) {
    CXmlDocument doc(u"<r><![C]]><![CD]]><!----><![CDATA[]]></></r>");
    doc.SetPosition(1, 0, 0);
    for (int32_t type; (type = doc.NextNode(0)) != 0;) {
        SCOPED_TRACE(type);
        int32_t offset, length, inner, innerLength;
        ASSERT_TRUE(doc.NodeRange(offset, length, &inner, &innerLength));
        EXPECT_GE(inner, offset);
        EXPECT_LE(inner + innerLength, offset + length);
        // None of these nodes has content, so each reads as empty text.
        EXPECT_EQ(doc.GetElementText(), u"");
    }
}

TEST(Reads, TextValues) {
    const struct {
        const char16_t* text;
        const char16_t* value;
    } rows[] = {
        {u"<a>x &amp; y</a>", u"x & y"},
        {u"<a>1<![CDATA[<2>]]>3</a>", u"1<2>3"},
        {u"<a><b/></a>", u""},
        {u"<a/>", u""},
        {u"<a></a>", u""},
        {u"<a> <!--c--> t <?p?></a>", u" t "},
        {u"<a>&#x1F600;&#65;&#0;</a>", u"\U0001F600A&#0;"},
        {u"<a><![C]]>x</a>", u"x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.text));
        CXmlDocument doc(row.text);
        doc.FindElement(nullptr);
        // Element text joins text and CDATA content and skips comments and PIs. Character
        // references are decoded except '&#0;', which stays as written, and the short '<![C]]>'
        // section adds nothing.
        EXPECT_EQ(doc.GetElementText(), row.value);
        std::u16string read = u"stale";  // the reused-buffer form reads the same
        // ReadElementText replaces the buffer's content, so 'stale' does not survive.
        EXPECT_TRUE(doc.ReadElementText(read));
        EXPECT_EQ(read, row.value);
    }
}

TEST(Reads, AttributesNamesAndMarkup) {
    CXmlDocument doc(
        u"<r>\r\n  <a x='1' v=\"1 &lt; 2\" flag y = 'z'/>\r\n  <b>in<i/></b> tail</r>");
    ASSERT_TRUE(doc.FindElement(u"//a"));
    const struct {
        const char16_t* name;
        bool exists;
        const char16_t* value;
    } rows[] = {{u"x", true, u"1"}, {u"v", true, u"1 < 2"}, {u"flag", true, u"flag"},
                {u"y", true, u"z"}, {u"z", false, u""},     {u"fla", false, u""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.name));
        std::u16string value = u"old";
        EXPECT_EQ(doc.ReadAttribute(row.name, value), row.exists);
        // A missing attribute sets the output to empty. A bare 'flag' reads as its own name, and
        // 'fla', a prefix of it, is not found.
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(doc.GetAttribute(row.name), row.value);
    }
    const char16_t* names[] = {u"x", u"v", u"flag", u"y", u""};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(doc.GetAttributeName(i), names[i]);

    int32_t nameOffset, length, valueOffset, valueLength;
    ASSERT_TRUE(doc.AttributeRange(u"v", nameOffset, length, &valueOffset, &valueLength));
    // The attribute range runs from the name to the closing quote. The value range is the raw text
    // between the quotes, not decoded.
    EXPECT_EQ(doc.GetDocumentText().substr(nameOffset, length), u"v=\"1 &lt; 2\"");
    EXPECT_EQ(doc.GetDocumentText().substr(valueOffset, valueLength), u"1 &lt; 2");

    // An element's markup takes in the whitespace-only text after it, up to the next element.
    EXPECT_EQ(doc.GetMarkup(), u"<a x='1' v=\"1 &lt; 2\" flag y = 'z'/>\r\n  ");
    EXPECT_TRUE(doc.FindElement(u"b"));
    EXPECT_EQ(doc.GetMarkup(), u"<b>in<i/></b>");  // the text after it is not whitespace only
    EXPECT_EQ(doc.GetInnerMarkup(), u"in<i/>");
    EXPECT_TRUE(doc.FindChildElement(nullptr));
    EXPECT_EQ(doc.GetChildName(), u"i");
    EXPECT_EQ(doc.GetChildMarkup(), u"<i/>");
}

TEST(Reads, XmlDeclarationAttributesAndPaths) {
    CXmlDocument doc(u"<?xml version='1.0' encoding='UTF-8'?><r><a/><b/><a/><a/></r>");
    EXPECT_EQ(doc.NextNode(0), NODE_PI);
    // On the declaration PI, GetAttribute reads its pseudo-attributes.
    EXPECT_EQ(doc.GetAttribute(u"encoding"), u"UTF-8");
    // Handles are r=1, a=2, b=3, a=4 and a=5, so handle 5 is r's third a. The first a gets no
    // index, and handle 0 has no path.
    EXPECT_EQ(doc.ElementPath(5), u"/r/a[3]");
    EXPECT_EQ(doc.ElementPath(2), u"/r/a");
    EXPECT_EQ(doc.ElementPath(3), u"/r/b");
    EXPECT_EQ(doc.ElementPath(0), u"");
    // A path that matches nothing gives empty text.
    EXPECT_EQ(doc.FindElementText(u"/r/a[9]"), u"");
}

// The short ways (a plain name compared in place, a raw attribute value, an integer read from the
// text) against the general ones: "name[1]" takes the path matcher, GetAttribute decodes.
TEST(Reads, ShortWaysAgreeWithTheGeneralOnes) {
    CXmlAccess access(
        u"<r><it/><item  a='1'/><items b='&#50;7'/>\r\n<item\tlong='x&amp;y' a=\"-12\"/><\u00e9t/>"
        u"<item a = '99999999999' ab='3' a='dup'/><i a=5 b='6'/><item/><item>t</item></r>");
    CXmlDocument& doc = access.Document();
    ASSERT_TRUE(doc.CheckWellFormed());
    const char16_t* names[] = {u"it", u"item", u"items", u"ite", u"i", u"\u00e9t", u"r", u"x"};
    const char16_t* attributes[] = {u"a", u"b",  u"ab",  u"long",  u"lon",
                                    u"c", u"a=", u"a b", u"longer"};
    // Every name is lower case: a case-blind copy takes the general word match everywhere.
    CXmlDocument blind(doc);
    blind.SetFlags(doc.GetFlags() | DOC_IGNORE_CASE);
    for (Handle parent = 0; parent <= doc.ElementCount(); ++parent) {
        for (Handle after = 0; after <= doc.ElementCount(); ++after) {
            // Only start points that are children of parent are tried, plus 0 for searching from
            // the beginning.
            if (after != 0 && doc.Record(after)->parent != parent) continue;
            for (const char16_t* name : names) {
                const std::u16string first = std::u16string(name) + u"[1]";
                const Handle found = doc.FindElementAfter(parent, after, name);
                // The plain name, the 'name[1]' form and the case-blind copy must all find the
                // same handle, or all fail.
                EXPECT_EQ(found, doc.FindElementAfter(parent, after, first.c_str()))
                    << Narrow(name) << " after " << after << " in " << parent;
                EXPECT_EQ(found, blind.FindElementAfter(parent, after, first.c_str()))
                    << Narrow(name) << " after " << after << " in " << parent;
            }
        }
        if (parent == 0) continue;
        // Makes parent the main element so that ReadElementText and GetAttribute read it.
        doc.SetPosition(doc.Record(parent)->parent, parent, 0);
        std::u16string text = u"stale";
        EXPECT_TRUE(doc.ReadElementText(text));
        EXPECT_EQ(text, doc.GetElementText());
        for (const char16_t* name : attributes) {
            std::u16string_view raw;
            const bool found = doc.FindAttributeValue(parent, name, raw);
            const std::u16string value = doc.GetAttribute(name);
            // The table includes a repeated 'a', the prefix 'lon', and names holding '=' or a
            // space. For each, the unescaped raw value must equal GetAttribute's result, and both
            // are empty when the attribute is missing.
            EXPECT_EQ(found ? Unescape(raw.data(), static_cast<int32_t>(raw.size())) : u"", value);
            int64_t number = -1;
            // The integer read succeeds exactly when the attribute exists. Its number must equal
            // ToInt64 of the decoded value, which also covers a value holding a character
            // reference.
            EXPECT_EQ(access.ReadAttribute(name, number), found);
            if (found) {
                EXPECT_EQ(number, ToInt64(value)) << Narrow(value);
            }
        }
    }
}

}  // namespace
}  // namespace xml
