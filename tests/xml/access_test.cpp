/*
 * Tests CXmlAccess, a cursor-based XML handle, by building the add-in's setup document call by
 * call and checking its exact text, then reading it back section by section. Further groups cover
 * copying handles, typed attribute reads and writes, escaping round trips, depth-first and
 * breadth-first search, and path and markup edits. The cursor has a main element and a current
 * child: Find, Enter and Leave move it, and the Child* calls read or write that child. Built
 * documents are checked with IndexMatchesParse, which compares the handle's document against a
 * parse of its own text.
 */
#include <vantrel/xml/xml_access.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/xml/index_match.h"

namespace {

// Converts UTF-16 to UTF-8 so that failure output and SCOPED_TRACE print readable text.
std::string N(const std::u16string& s) {
    return xml::U16ToUtf8(s);
}

// The add-in's setup document, written in the add-in's order of calls.
std::u16string BuildSetup(const std::vector<std::u16string>& ddr,
                          const std::vector<std::u16string>& sdr, int mode = 0) {
    CXmlAccess doc;
    EXPECT_TRUE(doc.AddElement(u"Properties"));
    EXPECT_TRUE(doc.AddChildElement(u"SpecialTurboModeInfo"));
    EXPECT_TRUE(doc.SetChildAttribute(u"TurboTriggerMode", mode));
    // EnterElement makes the child just added the main element, so the next AddChildElement nests
    // inside it; the LeaveElement calls step back out, so the three sections end up as siblings
    // under SpecialTurboModeInfo.
    EXPECT_TRUE(doc.EnterElement());
    EXPECT_TRUE(doc.AddChildElement(u"DataSideLabelsList"));
    EXPECT_TRUE(doc.EnterElement());
    for (const auto& label : ddr) {
        EXPECT_TRUE(doc.AddChildElement(u"DataLabel"));
        EXPECT_TRUE(doc.SetChildAttribute(u"DataLabelName", label.c_str()));
    }
    EXPECT_TRUE(doc.LeaveElement());
    EXPECT_TRUE(doc.AddChildElement(u"SDRLabelsList"));
    EXPECT_TRUE(doc.SetChildAttribute(u"SDRClockEdge", 0));
    EXPECT_TRUE(doc.EnterElement());
    for (const auto& label : sdr) {
        EXPECT_TRUE(doc.AddChildElement(u"SDRLabel"));
        EXPECT_TRUE(doc.SetChildAttribute(u"SDRLabelName", label.c_str()));
    }
    EXPECT_TRUE(doc.LeaveElement());
    // ClockGood is added after leaving the label list, so it sits at SpecialTurboModeInfo's level.
    // It is never entered, so both attributes land on it as the current child.
    EXPECT_TRUE(doc.AddChildElement(u"ClockGood"));
    EXPECT_TRUE(doc.SetChildAttribute(u"Clock", 2));
    EXPECT_TRUE(doc.SetChildAttribute(u"QualValue", 0));
    doc.ResetPosition();
    // Compares the edited document's internal index with a fresh parse of its own text before the
    // text is returned.
    EXPECT_TRUE(xml::testing::IndexMatchesParse(doc.Document()));
    return doc.GetDocumentText();
}

// Empty label lists come out as self-closing elements, attributes use single quotes, and every
// element line ends in CRLF, including the last one.
TEST(AccessSetupDocument, DefaultDocumentIsExact) {
    EXPECT_EQ(N(BuildSetup({}, {})),
              "<Properties>\r\n<SpecialTurboModeInfo TurboTriggerMode='0'>\r\n"
              "<DataSideLabelsList/>\r\n<SDRLabelsList SDRClockEdge='0'/>\r\n"
              "<ClockGood Clock='2' QualValue='0'/>\r\n</SpecialTurboModeInfo>\r\n"
              "</Properties>\r\n");
}

TEST(AccessSetupDocument, LabelsInOrderAndReadBack) {
    // The first label holds all four characters that need escaping inside an attribute; the
    // expected text shows each of them written as an entity reference.
    std::u16string text = BuildSetup({u"A<&'\"", u"B"}, {u"S"}, 7);
    EXPECT_NE(text.find(u"<DataSideLabelsList>\r\n<DataLabel DataLabelName='A&lt;&amp;&apos;&quot;'"
                        u"/>\r\n<DataLabel DataLabelName='B'/>\r\n</DataSideLabelsList>"),
              std::u16string::npos)
        << N(text);

    // Read as the add-in reads: sections in order, with a copy of the handle.
    CXmlAccess parsed(text);
    ASSERT_TRUE(parsed.CheckWellFormed());
    CXmlAccess doc(parsed);
    doc.ResetPosition();
    // On a fresh handle the call first moves to the root. Because the root is Properties and has
    // no Properties child, the call fails but still leaves Properties as the main element.
    EXPECT_FALSE(doc.FindChildElement(u"Properties"));  // the root itself is Properties
    EXPECT_EQ(doc.GetName(), u"Properties");
    ASSERT_TRUE(doc.FindChildElement(u"SpecialTurboModeInfo"));
    int32_t mode = 0;
    ASSERT_TRUE(doc.ReadChildAttribute(u"TurboTriggerMode", mode));
    EXPECT_EQ(mode, 7);
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindChildElement(u"DataSideLabelsList"));
    ASSERT_TRUE(doc.EnterElement());
    std::vector<std::u16string> labels;
    std::u16string name;
    // A null name matches any next child, so children that are not DataLabel, or that lack the
    // attribute, are stepped over; the loop ends after the last child.
    while (doc.FindChildElement(nullptr))
        if (doc.GetChildName() == u"DataLabel" && doc.ReadChildAttribute(u"DataLabelName", name))
            labels.push_back(name);
    EXPECT_EQ(labels, (std::vector<std::u16string>{u"A<&'\"", u"B"}));
    ASSERT_TRUE(doc.LeaveElement());
    ASSERT_TRUE(doc.FindChildElement(u"ClockGood"));
    // Sections are found only forwards: SDRLabelsList lies behind ClockGood's search start now.
    EXPECT_FALSE(doc.FindChildElement(u"SDRLabelsList"));
}

// A default handle holds no document: it is not well formed, its text is empty and its result
// reads "Empty document". AddElement creates the root "<r/>" followed by CRLF. A name containing a
// space is refused, and AddChildElement fails when there is no main element.
TEST(AccessHandle, DefaultHandleAndFirstElement) {
    CXmlAccess doc;
    EXPECT_FALSE(doc.CheckWellFormed());
    EXPECT_TRUE(doc.GetDocumentText().empty());
    EXPECT_EQ(N(doc.GetResultText()), "Empty document");
    ASSERT_TRUE(doc.AddElement(u"r"));
    EXPECT_TRUE(doc.CheckWellFormed());
    EXPECT_EQ(doc.GetDocumentText(), u"<r/>\r\n");
    EXPECT_FALSE(doc.AddChildElement(u"bad name"));
    EXPECT_FALSE(CXmlAccess().AddChildElement(u"c")) << "no main element";
}

// A failed FindChildElement on a fresh handle still leaves the root as the main element, so the
// next search for a looks among r's children.
TEST(AccessHandle, FindChildOnFreshHandleMovesToTheRoot) {
    CXmlAccess doc(u"<r><a/></r>");
    EXPECT_FALSE(doc.FindChildElement(u"b"));
    EXPECT_EQ(doc.GetName(), u"r");
    EXPECT_TRUE(doc.FindChildElement(u"a"));
    EXPECT_EQ(doc.GetChildName(), u"a");
}

// Copying duplicates both the document and the cursor, so edits to b never reach a. An added
// element gets a CRLF after it, while parsed text keeps its layout. Assignment copies the same
// way, and self-assignment keeps the cursor on x.
TEST(AccessHandle, CopiesAreIndependent) {
    CXmlAccess a(u"<r><x/></r>");
    ASSERT_TRUE(a.FindChildElement(u"x"));
    CXmlAccess b(a);
    EXPECT_EQ(b.GetChildName(), u"x") << "the cursor is copied";
    ASSERT_TRUE(b.SetChildAttribute(u"v", 1));
    ASSERT_TRUE(b.AddChildElement(u"y"));
    EXPECT_EQ(a.GetDocumentText(), u"<r><x/></r>");
    EXPECT_EQ(b.GetDocumentText(), u"<r><x v='1'/><y/>\r\n</r>");
    a = b;
    EXPECT_EQ(a.GetDocumentText(), b.GetDocumentText());
    ASSERT_TRUE(a.RemoveChildElement());
    EXPECT_NE(a.GetDocumentText(), b.GetDocumentText());
    CXmlAccess& self = a;
    a = self;
    EXPECT_EQ(a.GetChildName(), u"x");
}

// Integer reads take the leading number and ignore trailing text: '12abc' gives 12, ' -7' gives -7
// and an empty value gives 0. Values beyond 32 bits clamp to INT32_MAX or INT32_MIN, while 64-bit
// reads keep them. A missing attribute returns false and leaves an integer untouched.
TEST(AccessTyped, ReadsOfMissingPartialAndEmptyValues) {
    CXmlAccess doc(
        u"<r><c n='12abc' e='' s=' -7' big='99999999999' neg='-99999999999' t='T' "
        u"w='true' l='-9223372036854775808' f='F'/></r>");
    ASSERT_TRUE(doc.FindChildElement(u"c"));
    struct Row {
        const char16_t* name;
        bool found;
        int32_t value;
    } rows[] = {
        {u"missing", false, 55}, {u"n", true, 12},          {u"e", true, 0},
        {u"s", true, -7},        {u"big", true, INT32_MAX}, {u"neg", true, INT32_MIN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(N(row.name));
        int32_t value = 55;
        EXPECT_EQ(doc.ReadChildAttribute(row.name, value), row.found);
        EXPECT_EQ(value, row.value);
    }
    int64_t wide = 3;
    EXPECT_TRUE(doc.ReadChildAttribute(u"big", wide));
    EXPECT_EQ(wide, 99999999999LL);
    EXPECT_TRUE(doc.ReadChildAttribute(u"l", wide));
    EXPECT_EQ(wide, INT64_MIN);
    // A null attribute name returns false.
    EXPECT_FALSE(doc.ReadChildAttribute(nullptr, wide));

    bool flag = false;
    EXPECT_TRUE(doc.ReadChildAttribute(u"t", flag) && flag);
    EXPECT_TRUE(doc.ReadChildAttribute(u"w", flag) && !flag) << "only \"T\" is true";
    flag = true;
    // A missing attribute leaves a bool as it was but clears a string, as the next check shows.
    EXPECT_FALSE(doc.ReadChildAttribute(u"missing", flag));
    EXPECT_TRUE(flag);
    std::u16string text = u"old";
    EXPECT_FALSE(doc.ReadChildAttribute(u"missing", text));
    EXPECT_TRUE(text.empty());
}

// bool values are written as 'T' and 'F', and the 64-bit and 32-bit extremes are written in full.
// The Attribute calls act on the main element rather than on a child.
TEST(AccessTyped, WritesReadBack) {
    CXmlAccess doc(u"<r/>");
    // FindElement(nullptr) makes the root r the main element, so SetAttribute writes on r itself.
    ASSERT_TRUE(doc.FindElement(nullptr));
    ASSERT_TRUE(doc.SetAttribute(u"b", true));
    ASSERT_TRUE(doc.SetAttribute(u"f", false));
    ASSERT_TRUE(doc.SetAttribute(u"min", INT64_MIN));
    ASSERT_TRUE(doc.SetAttribute(u"max", UINT64_MAX));
    ASSERT_TRUE(doc.SetAttribute(u"i", INT32_MIN));
    EXPECT_EQ(N(doc.GetDocumentText()),
              "<r b='T' f='F' min='-9223372036854775808' "
              "max='18446744073709551615' i='-2147483648'/>");
    bool b = false;
    int64_t min = 0;
    int32_t i = 0;
    EXPECT_TRUE(doc.ReadAttribute(u"b", b) && b);
    EXPECT_TRUE(doc.ReadAttribute(u"min", min) && min == INT64_MIN);
    EXPECT_TRUE(doc.ReadAttribute(u"i", i) && i == INT32_MIN);
    EXPECT_TRUE(doc.RemoveAttribute(u"f"));
    EXPECT_FALSE(doc.ReadAttribute(u"f", b));
}

// Each value is stored as an element's text, as that element's attribute, and as a second
// element's text, both plainly and with WRITE_CDATA. It is then read from the edited handle and
// from a reparse of its text. "]]>" sequences, control characters, CRLF, entity-like text,
// markup-like text and non-BMP characters must all come back unchanged.
TEST(AccessEscaping, AnyValueRoundTrips) {
    const std::u16string values[] = {u"<",
                                     u"&",
                                     u">",
                                     u"'\"",
                                     u"]]>",
                                     u"a]]>b]]>",
                                     u"&amp;",
                                     u"&#65;",
                                     u"\x01\x1f\t",
                                     u"\r\n x \r\n",
                                     u"\U0001F600\u00e9",
                                     u"",
                                     u"  ",
                                     u"<!--x-->",
                                     u"<?p?>",
                                     u"</r>"};
    for (const auto& value : values) {
        SCOPED_TRACE(N(value));
        for (uint32_t flags : {0u, xml::WRITE_CDATA}) {
            CXmlAccess doc(u"<r/>");
            ASSERT_TRUE(doc.FindElement(nullptr));
            ASSERT_TRUE(doc.AddChildElement(u"e", value.c_str()));
            ASSERT_TRUE(doc.SetChildAttribute(u"v", value.c_str()));
            ASSERT_TRUE(doc.AddChildElement(u"t"));
            ASSERT_TRUE(doc.SetChildText(value.c_str(), flags));
            // Read from the edited document and from a fresh parse of its text.
            CXmlAccess parsed(doc.GetDocumentText());
            for (CXmlAccess* d : {&doc, &parsed}) {
                d->ResetPosition();
                ASSERT_TRUE(d->FindChildElement(u"e"));
                EXPECT_EQ(d->GetChildAttribute(u"v"), value);
                EXPECT_EQ(d->GetChildText(), value);
                ASSERT_TRUE(d->FindChildElement(u"t"));
                EXPECT_EQ(d->GetChildText(), value);
            }
            EXPECT_TRUE(parsed.CheckWellFormed());
        }
    }
}

// A depth-first search does not look inside the match it found, so the second call skips id 2 and
// lands on id 3. The match becomes the main element with no child selected.
TEST(AccessSearch, DepthFirst) {
    CXmlAccess doc(u"<r><x id='1'><x id='2'/></x><y><x id='3'/></y></r>");
    ASSERT_TRUE(doc.SearchElemDepthFirst(u"x"));
    EXPECT_EQ(doc.GetAttribute(u"id"), u"1");
    ASSERT_TRUE(doc.SearchElemDepthFirst(u"x"));
    EXPECT_EQ(doc.GetAttribute(u"id"), u"3") << "matches inside the first match are skipped";
    EXPECT_EQ(doc.GetChildName(), u"");
    // The saved position of the successful call is kept.
    EXPECT_TRUE(doc.RestorePosition(u"SearchElemDepthFirst"));
    EXPECT_EQ(doc.GetAttribute(u"id"), u"1");

    // The only match is the current main element: not found, cursor restored.
    CXmlAccess single(u"<x><a/></x>");
    ASSERT_TRUE(single.FindElement(nullptr));
    // The search starts after the main element, so the main element itself never matches; on
    // failure the cursor stays on x.
    EXPECT_FALSE(single.SearchElemDepthFirst(u"x"));
    EXPECT_EQ(single.GetName(), u"x");
    EXPECT_FALSE(single.SearchElemDepthFirst(u"X")) << "case-sensitive";

    // The walk starts after the main element and goes on above the starting level.
    CXmlAccess order(u"<r><p><a><b/></a></p><q><t/></q></r>");
    ASSERT_TRUE(order.FindChildElement(u"p") && order.EnterElement() && order.EnterElement());
    ASSERT_EQ(order.GetName(), u"");  // parent p, before its first child
    struct Row {
        const char16_t* name;
        bool found;
    } rows[] = {{u"a", true}, {u"b", true},  {u"q", true},
                {u"t", true}, {u"p", false}, {u"r", false}};
    // Each row searches from its own copy, so every search starts at the same place. The walk
    // covers p's descendants a and b, then continues past p to q and t. It never finds p or r,
    // which lie before the start, and a failed search leaves the cursor unchanged with its empty
    // name.
    for (const Row& row : rows) {
        SCOPED_TRACE(N(row.name));
        CXmlAccess probe(order);
        EXPECT_EQ(probe.SearchElemDepthFirst(row.name), row.found);
        EXPECT_EQ(probe.GetName(), row.found ? row.name : u"");
    }
}

TEST(AccessSearch, BreadthFirst) {
    CXmlAccess doc(u"<r><a><b><t id='3'/></b></a><c><t id='2'/></c></r>");
    // Breadth-first search returns the shallowest match: the t under c sits two levels down, while
    // the t under a and b sits three levels down. The depth-first search below returns the deeper
    // but earlier id 3.
    ASSERT_TRUE(doc.SearchElemBreadtheFirst(u"t"));
    EXPECT_EQ(doc.GetAttribute(u"id"), u"2") << "level 2 wins over an earlier level 3";
    // The match is the main element, so leaving it goes up to its parent c.
    EXPECT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetName(), u"c");

    CXmlAccess depth(u"<r><a><b><t id='3'/></b></a><c><t id='2'/></c></r>");
    ASSERT_TRUE(depth.SearchElemDepthFirst(u"t"));
    EXPECT_EQ(depth.GetAttribute(u"id"), u"3");

    CXmlAccess none(u"<r><a><b/></a></r>");
    ASSERT_TRUE(none.FindChildElement(u"a"));
    // A failed breadth-first search leaves both the main element and the current child as they
    // were.
    EXPECT_FALSE(none.SearchElemBreadtheFirst(u"zz"));
    EXPECT_EQ(none.GetName(), u"r");
    EXPECT_EQ(none.GetChildName(), u"a");
}

TEST(AccessEdits, TextPathMarkupAndRemoval) {
    CXmlAccess doc(u"<r/>");
    // The missing cfg and name elements are created under r, and the text is escaped, with '>'
    // written as &gt; as well.
    ASSERT_TRUE(doc.SetTextAtPath(u"/r/cfg/name", u"n<1>"));
    EXPECT_EQ(doc.FindElementText(u"/r/cfg/name"), u"n<1>");
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindChildElement(u"cfg"));
    // The insert goes before the current child cfg, and the markup is then added after the
    // inserted child, which gives the order first, m, cfg seen below.
    ASSERT_TRUE(doc.InsertChildElement(u"first", u"1"));
    ASSERT_TRUE(doc.AddChildMarkup(u"<m k='v'/>"));
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetAttributeName(0), u"k");
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(N(doc.GetDocumentText()),
              "<r>\r\n<first>1</first>\r\n<m k='v'/>\r\n<cfg>\r\n<name>n&lt;1&gt;</name>\r\n"
              "</cfg>\r\n</r>");
    // Removing the current child m moves the cursor to the sibling before it.
    ASSERT_TRUE(doc.RemoveChildElement());
    EXPECT_EQ(doc.GetChildName(), u"first");
    // With r still the main element, RemoveCurrentNode removes r with everything in it, leaving
    // empty text.
    ASSERT_TRUE(doc.RemoveCurrentNode());
    EXPECT_EQ(N(doc.GetDocumentText()), "");
    EXPECT_TRUE(xml::testing::IndexMatchesParse(doc.Document()));
}

}  // namespace
