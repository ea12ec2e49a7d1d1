// Messages for an ill-formed markup fragment name the fragment's own elements, at offsets in the
// fragment, whatever the document around it: for every operation that adds markup, for
// fragments shorter and much longer than the document, at the top level and nested.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <vantrel/xml/xml_document.h>

namespace xml {
namespace {

struct Operation {
    const char* name;
    // Positions the document (its root as main element, or inside it) and adds the fragment.
    std::function<bool(CXmlDocument&, const std::u16string&)> add;
};

bool AtRoot(CXmlDocument& doc) {
    return doc.FindElement(nullptr);
}

// The root as main element: at the top level, next to it; nested, among or under its children.
const Operation kOperations[] = {
    {"AddMarkup",
     [](CXmlDocument& d, const std::u16string& f) { return AtRoot(d) && d.AddMarkup(f.c_str()); }},
    {"InsertMarkup",
     [](CXmlDocument& d, const std::u16string& f) {
         return AtRoot(d) && d.AddMarkup(f.c_str(), WRITE_BEFORE);
     }},
    {"AddMarkup, nested",
     [](CXmlDocument& d, const std::u16string& f) {
         return AtRoot(d) && d.EnterElement() && d.FindElement(nullptr) && d.AddMarkup(f.c_str());
     }},
    {"AddChildMarkup",
     [](CXmlDocument& d, const std::u16string& f) {
         return AtRoot(d) && d.AddMarkup(f.c_str(), WRITE_CHILD);
     }},
    {"InsertChildMarkup",
     [](CXmlDocument& d, const std::u16string& f) {
         return AtRoot(d) && d.AddMarkup(f.c_str(), WRITE_CHILD | WRITE_BEFORE);
     }},
    {"ReplaceInnerMarkup",
     [](CXmlDocument& d, const std::u16string& f) {
         return AtRoot(d) && d.ReplaceInnerMarkup(f.c_str());
     }},
};

TEST(MarkupMessages, NameTheFragmentsOwnElementsAtTheirOffsets) {
    const std::u16string pad(5000, u' ');  // a fragment far longer than the document
    struct Row {
        const char* what;
        std::u16string fragment;
        std::u16string message;
    } rows[] = {
        {"not ended", u"<x>", u"Element 'x' at offset 0 not ended"},
        {"not ended, nested", u"<outer><inner>text</outer>",
         u"End tag 'outer' at offset 19 does not match start tag 'inner' at offset 7"},
        {"no start tag", u"<abc></xyz>", u"No start tag for end tag 'xyz' at offset 5"},
        {"mismatch inside", u"<q><w></q>",
         u"End tag 'q' at offset 7 does not match start tag 'w' at offset 3"},
        {"long, not ended", pad + u"<tail>", u"Element 'tail' at offset 5000 not ended"},
        {"long, mismatch", pad + u"<m><n></m>",
         u"End tag 'm' at offset 5007 does not match start tag 'n' at offset 5003"},
        {"long name", u"<" + std::u16string(3000, u'n') + u">",
         u"Element '" + std::u16string(3000, u'n') + u"' at offset 0 not ended"},
    };
    // Documents whose names and lengths differ from every fragment's.
    const char16_t* documents[] = {u"<r><c/></r>", u"<root><kid/><kid2>t</kid2></root>"};
    for (const char16_t* document : documents) {
        for (const Operation& op : kOperations) {
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(op.name) + ", " + row.what + ", in " +
                             U16ToUtf8(document));
                CXmlDocument doc(document);
                EXPECT_FALSE(op.add(doc, row.fragment));
                EXPECT_EQ(U16ToUtf8(doc.GetResultText()), U16ToUtf8(row.message));
                // The fragment goes in as it is (the text is not well formed, so no fresh
                // parse to compare the index with).
                EXPECT_NE(doc.GetDocumentText().find(row.fragment), std::u16string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace xml
