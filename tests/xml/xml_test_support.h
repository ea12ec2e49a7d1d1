// Helpers shared by the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <vantrel/xml/xml_document.h>

namespace xml::testing {

// A record's fields as one comparable value: {start, length, start tag, end tag}.
struct Extent {
    int32_t start, length, startTag, endTag;
    bool operator==(const Extent&) const = default;
};

inline Extent ExtentOf(const CXmlDocument& doc, Handle h) {
    const ElementRecord* r = doc.Record(h);
    if (r == nullptr) return {-1, -1, -1, -1};
    return {r->start, r->length, r->StartTagLength(), r->EndTagLength()};
}

inline void PrintTo(const Extent& e, std::ostream* os) {
    *os << "{" << e.start << ", " << e.length << ", " << e.startTag << ", " << e.endTag << "}";
}

inline std::string Narrow(const std::u16string& s) {
    return U16ToUtf8(s);
}

// Checks the index against the text and itself: every live element is reached exactly once from
// the document record through child and sibling links, each first child's previous link names
// the last child, and every element lies inside the text. Returns the number of elements reached.
inline int32_t CheckIndex(const CXmlDocument& doc) {
    int32_t count = 0;
    const auto size = static_cast<int32_t>(doc.GetDocumentText().size());
    Handle h = doc.Record(0)->firstChild;
    while (h != 0) {
        const ElementRecord* r = doc.Record(h);
        EXPECT_NE(r, nullptr);
        if (r == nullptr) return count;
        ++count;
        EXPECT_GE(r->start, 0);
        EXPECT_LE(r->start + r->length, size);
        EXPECT_GE(r->length, r->StartTagLength());
        const ElementRecord* parent = doc.Record(r->parent);
        Handle first = parent->firstChild;
        EXPECT_EQ((r->flags & ELEM_FIRST_CHILD) != 0, first == h);
        if (r->next == 0) {
            EXPECT_EQ(doc.Record(first)->prev, h);
        } else {
            EXPECT_EQ(doc.Record(r->next)->prev, h);
        }
        if (count > doc.UsedCount()) {
            ADD_FAILURE() << "cycle in the index";
            return count;
        }
        // Depth-first without recursion.
        if (r->firstChild != 0) {
            h = r->firstChild;
            continue;
        }
        while (h != 0 && doc.Record(h)->next == 0)
            h = doc.Record(h)->parent;
        if (h != 0) h = doc.Record(h)->next;
    }
    EXPECT_EQ(count, doc.ElementCount());
    return count;
}

}  // namespace xml::testing
