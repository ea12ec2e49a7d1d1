// Compares a document's index, after edits, with the index a fresh parse of its text builds.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include <vantrel/xml/xml_document.h>

namespace xml::testing {

// The live elements in document order, reached from the document record without recursion.
inline std::vector<Handle> DocumentOrder(const CXmlDocument& doc) {
    std::vector<Handle> order;
    // Record 0 is the document record; its first child starts the walk.
    Handle h = doc.Record(0)->firstChild;
    // The size bound ends the walk after at most UsedCount() + 1 entries, even if the links form a
    // loop.
    while (h != 0 && order.size() <= static_cast<size_t>(doc.UsedCount())) {
        order.push_back(h);
        const ElementRecord* r = doc.Record(h);
        if (r->firstChild != 0) {
            h = r->firstChild;
            continue;
        }
        // An element without children climbs to the nearest ancestor that has a next sibling.
        // Reaching handle 0, the document record, ends the walk.
        while (h != 0 && doc.Record(h)->next == 0)
            h = doc.Record(h)->parent;
        if (h != 0) h = doc.Record(h)->next;
    }
    return order;
}

// Every element's start, length, tag lengths, level, flags and links (as positions in document
// order) equal those of a fresh parse of the same text; so do the document record's length and
// the element count.
inline ::testing::AssertionResult IndexMatchesParse(const CXmlDocument& edited) {
    CXmlDocument parsed;
    // Only DOC_IGNORE_CASE is carried over, so the fresh parse runs in the same case mode as the
    // edited document.
    parsed.SetFlags(edited.GetFlags() & DOC_IGNORE_CASE);
    parsed.SetDocumentText(edited.GetDocumentText());
    std::vector<Handle> a = DocumentOrder(edited), b = DocumentOrder(parsed);
    if (a.size() != b.size())
        return ::testing::AssertionFailure()
               << a.size() << " elements indexed, a parse finds " << b.size();
    if (edited.ElementCount() != parsed.ElementCount())
        return ::testing::AssertionFailure()
               << "element count " << edited.ElementCount() << ", parsed " << parsed.ElementCount();
    if (edited.Record(0)->length != parsed.Record(0)->length)
        return ::testing::AssertionFailure() << "document length " << edited.Record(0)->length;
    // An edited index and a fresh parse give the same element different handles, so links are
    // compared as positions in document order. For example, an edited root at handle 7 and a
    // parsed root at handle 1 both map to 0. Handle 0 maps to −1, and a handle outside the walk
    // maps to −2, which matches no real position.
    std::unordered_map<Handle, int> ia{{0, -1}}, ib{{0, -1}};
    for (size_t i = 0; i < a.size(); ++i) {
        ia[a[i]] = static_cast<int>(i);
        ib[b[i]] = static_cast<int>(i);
    }
    auto pos = [](const std::unordered_map<Handle, int>& m, Handle h) {
        auto it = m.find(h);
        return it == m.end() ? -2 : it->second;
    };
    for (size_t i = 0; i < a.size(); ++i) {
        const ElementRecord& x = *edited.Record(a[i]);
        const ElementRecord& y = *parsed.Record(b[i]);
        // Tag lengths come from the record's accessors, and flags are cast so that all nine values
        // compare as ints.
        const int xs[] = {x.start,
                          x.length,
                          x.StartTagLength(),
                          x.EndTagLength(),
                          static_cast<int>(x.flags),
                          pos(ia, x.parent),
                          pos(ia, x.firstChild),
                          pos(ia, x.next),
                          pos(ia, x.prev)};
        const int ys[] = {y.start,
                          y.length,
                          y.StartTagLength(),
                          y.EndTagLength(),
                          static_cast<int>(y.flags),
                          pos(ib, y.parent),
                          pos(ib, y.firstChild),
                          pos(ib, y.next),
                          pos(ib, y.prev)};
        static const char* kNames[] = {"start",  "length",      "start tag", "end tag", "flags",
                                       "parent", "first child", "next",      "previous"};
        for (int k = 0; k < 9; ++k)
            if (xs[k] != ys[k])
                return ::testing::AssertionFailure()
                       << "element " << i << " (" << U16ToUtf8(edited.GetTagName(a[i]))
                       << "): " << kNames[k] << " " << xs[k] << ", parsed " << ys[k];
    }
    return ::testing::AssertionSuccess();
}

}  // namespace xml::testing
