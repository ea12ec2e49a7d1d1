#include <vantrel/xml/xml_access.h>
#include "tests/xml/xml_test_support.h"

namespace xml {
namespace {

using testing::CheckIndex;

TEST(ElementIndex, ReserveGrowsOneSegmentAtATime) {
    CXmlDocument doc;
    EXPECT_EQ(doc.IndexCapacity(), 8);
    const struct {
        int32_t request, capacity, tableCapacity;
    } steps[] = {
        {70000, 70000, 4},                          // segment 0 made full, segment 1 holds the rest
        {300000, 196608, 4},                        // stops at the end of segment 2
        {200000, 200000, 4}, {300000, 300000, 12},  // segment 4: the table grows to 2 * 4 + 4
        {100, 300000, 12},                          // never shrinks
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.request);
        EXPECT_TRUE(doc.Reserve(step.request));
        EXPECT_EQ(doc.IndexCapacity(), step.capacity);
        EXPECT_EQ(doc.SegmentTableCapacity(), step.tableCapacity);
    }
    // A new parse keeps the capacity.
    doc.SetDocumentText(u"<r/>");
    EXPECT_EQ(doc.IndexCapacity(), 300000);
}

TEST(ElementIndex, AcrossTheSegmentBoundary) {
    std::u16string text = u"<r>";
    for (int i = 0; i < 70000; ++i)
        text += u"<e/>";
    text += u"</r>";
    CXmlDocument doc(text);
    ASSERT_TRUE(doc.CheckWellFormed());
    EXPECT_EQ(doc.ElementCount(), 70001);
    for (Handle h : {65535, 65536, 65537}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(doc.Record(h)->start, 3 + 4 * (h - 2));
        EXPECT_EQ(doc.Record(h)->next, h + 1);
        EXPECT_EQ(doc.Record(h + 1)->prev, h);
    }
    EXPECT_EQ(doc.Record(2)->prev, 70001);
    EXPECT_TRUE(doc.FindElement(u"/r/e[65536]"));
    EXPECT_EQ(doc.MainPosition(), 65537);
    EXPECT_EQ(doc.ElementPath(65537), u"/r/e[65536]");
    EXPECT_TRUE(doc.FindPrevElement(u"e"));
    EXPECT_EQ(doc.MainPosition(), 65536);
    CXmlDocument copy(doc);
    EXPECT_EQ(copy.IndexCapacity(), 70002);
    EXPECT_EQ(copy.SegmentTableCapacity(), 2);
    EXPECT_EQ(CheckIndex(copy), 70001);
}

// Elements far denser than the one record per 64 units reserved: the index grows to about what the
// whole text needs, not by half again step after step.
TEST(ElementIndex, GrowsToWhatTheTextNeeds) {
    std::u16string text = u"<r>";
    for (int i = 0; i < 20000; ++i)
        text += u"<e/>";
    CXmlDocument doc(text + u"</r>");
    EXPECT_EQ(CheckIndex(doc), 20001);
    EXPECT_LE(doc.IndexCapacity(), 20002 + 20002 / 16);
}

// The text to parse may be the document's own, whole or a part: it is read before the buffer it
// lies in is reused.
TEST(ElementIndex, ParsesItsOwnText) {
    CXmlDocument doc(u"<r><a x='1'/><b/></r>");
    EXPECT_TRUE(doc.SetDocumentText(doc.GetDocumentText()));
    EXPECT_EQ(doc.GetDocumentText(), u"<r><a x='1'/><b/></r>");
    EXPECT_FALSE(doc.SetDocumentText(doc.GetDocumentText().c_str() + 3));  // two roots, a stray end
    EXPECT_EQ(doc.GetDocumentText(), u"<a x='1'/><b/></r>");
    EXPECT_EQ(CheckIndex(doc), 2);
    // The result text, which the parse empties, too.
    std::u16string expected = doc.GetResultText();
    EXPECT_FALSE(doc.SetDocumentText(doc.GetResultText()));
    EXPECT_EQ(doc.GetDocumentText(), expected);
    expected = doc.GetResultText().substr(2);
    EXPECT_FALSE(doc.SetDocumentText(doc.GetResultText().c_str() + 2));
    EXPECT_EQ(doc.GetDocumentText(), expected);
}

// Text handed over is parsed where it lies, not copied, with the result a copy would give (a zero
// unit inside ends the document either way).
TEST(ElementIndex, ParsesTextHandedOver) {
    std::u16string text = u"<r><a x='1'/>" + std::u16string(100, u' ') + u"<b/></r>";
    const char16_t* buffer = text.data();
    CXmlDocument doc(std::move(text));
    EXPECT_EQ(doc.GetDocumentText().data(), buffer);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(doc.CheckWellFormed());
    EXPECT_EQ(CheckIndex(doc), 3);

    const std::u16string cut = std::u16string(u"<r><a>") + u'\0' + u"</a></r>";
    CXmlDocument copied(cut);
    std::u16string handed = cut;
    EXPECT_EQ(doc.SetDocumentText(std::move(handed)), copied.CheckWellFormed());
    EXPECT_EQ(doc.GetDocumentText(), cut);
    EXPECT_EQ(doc.GetResultText(), copied.GetResultText());
    EXPECT_EQ(CheckIndex(doc), CheckIndex(copied));

    std::u16string forAccess = u"<r>" + std::u16string(40, u' ') + u"<a/></r>";
    buffer = forAccess.data();
    CXmlAccess access(std::move(forAccess));
    EXPECT_TRUE(access.CheckWellFormed());
    EXPECT_EQ(access.GetDocumentText().data(), buffer);
}

TEST(ElementIndex, LinkKeepsTheRingOfPreviousLinks) {
    CXmlDocument doc(u"<r><a/><b/></r>");
    Handle c = doc.AllocRecord();
    *doc.Record(c) = ElementRecord{};
    doc.LinkElement(1, 3, c);  // append after the last child
    EXPECT_EQ(doc.Record(2)->prev, c);
    EXPECT_EQ(doc.Record(c)->Level(), 1u);
    Handle d = doc.AllocRecord();
    *doc.Record(d) = ElementRecord{};
    doc.LinkElement(1, 0, d);  // insert before the first child
    EXPECT_EQ(doc.Record(1)->firstChild, d);
    EXPECT_EQ(doc.Record(d)->prev, c);
    EXPECT_EQ(doc.Record(d)->flags, ELEM_FIRST_CHILD | 1);
    EXPECT_FALSE(doc.Record(2)->flags & ELEM_FIRST_CHILD);

    EXPECT_EQ(doc.UnlinkElement(c), 3);  // the last child: b is the new last
    EXPECT_EQ(doc.Record(d)->prev, 3);
    EXPECT_EQ(doc.Record(c)->flags, ELEM_DELETED);
    EXPECT_EQ(doc.UnlinkElement(d), 0);  // the first child: a takes over the ring
    EXPECT_EQ(doc.Record(2)->prev, 3);
    EXPECT_TRUE(doc.Record(2)->flags & ELEM_FIRST_CHILD);
    EXPECT_EQ(doc.ElementCount(), 3);
    // Freed records are handed out again before the tail.
    EXPECT_EQ(doc.AllocRecord(), d);
    EXPECT_EQ(doc.AllocRecord(), c);
}

TEST(ElementIndex, FreeSubtreeFreesChildrenBeforeParents) {
    CXmlDocument doc(u"<r><a><b><c/></b><d/></a><e/></r>");
    EXPECT_EQ(doc.FreeSubtree(2), 6);
    // Post-order: c, b, d, a, so a heads the free list and c is last.
    Handle expected[] = {2, 5, 3, 4};
    Handle h = doc.FreeListHead();
    for (Handle e : expected) {
        EXPECT_EQ(h, e);
        EXPECT_EQ(doc.Record(h)->flags, ELEM_DELETED);
        h = doc.Record(h)->next;
    }
    EXPECT_EQ(h, 0);
}

TEST(ElementIndex, FreedRecordsLeaveThePositionsAndTheFreeListSound) {
    CXmlDocument doc(u"<r><a><b/></a><c/></r>");
    doc.SetPosition(1, 2, 3);
    doc.FreeRecord(3);  // the child position goes, the others stay
    EXPECT_EQ(doc.ChildPosition(), 0);
    EXPECT_EQ(doc.MainPosition(), 2);
    doc.FreeSubtree(2);  // main goes, the parent stays
    EXPECT_EQ(doc.MainPosition(), 0);
    EXPECT_EQ(doc.ParentPosition(), 1);
    // Freeing a record again must not put it on the free list twice.
    EXPECT_EQ(doc.FreeRecord(2), 0);
    EXPECT_EQ(doc.FreeRecord(3), 0);
    EXPECT_NE(doc.AllocRecord(), doc.AllocRecord());
    EXPECT_EQ(doc.AllocRecord(), 5);
}

TEST(ElementIndex, CheckWellFormedNeedsExactlyOneRoot) {
    CXmlDocument doc(u"<r/>");
    EXPECT_TRUE(doc.CheckWellFormed());
    doc.Record(1)->next = 1;  // a sibling nobody reported
    EXPECT_FALSE(doc.CheckWellFormed());
    EXPECT_FALSE(CXmlDocument().CheckWellFormed());
}

TEST(ElementIndex, HandlesThatNameNoRecordChangeNothing) {
    CXmlDocument doc(u"<r><a/></r>");
    for (Handle bad : {-1, 3, 70000, 0x7FFFFFFF}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(doc.UnlinkElement(bad), 0);
        EXPECT_EQ(doc.FreeSubtree(bad), 0);
        EXPECT_EQ(doc.FreeRecord(bad), 0);
        doc.LinkElement(bad, 0, 2);
        EXPECT_EQ(doc.FindElementAfter(bad, 0, u"a"), 0);
        EXPECT_EQ(doc.FindPrevSibling(1, bad, nullptr), 0);
        EXPECT_EQ(doc.GetTagName(bad), u"");
        EXPECT_EQ(doc.ElementPath(bad), u"");
        EXPECT_EQ(doc.Record(bad), nullptr);
    }
    EXPECT_EQ(doc.UnlinkElement(0), 0);  // the document record is never unlinked
    EXPECT_EQ(testing::CheckIndex(doc), 2);
    EXPECT_TRUE(doc.CheckWellFormed());
}

TEST(Positions, SetPositionAndResets) {
    CXmlDocument doc(u"<r><a/></r>");
    EXPECT_EQ(doc.SetPosition(1, 2, 0), 2);
    EXPECT_EQ(doc.CurrentNodeType(), NODE_ELEMENT);
    EXPECT_EQ(doc.SetPosition(1, 0, 0), 0);
    EXPECT_EQ(doc.CurrentNodeType(), 0);
    // Handles that name no record are not kept.
    doc.SetPosition(1, 99999, -5);
    EXPECT_EQ(doc.MainPosition(), 0);
    EXPECT_EQ(doc.ChildPosition(), 0);
    EXPECT_EQ(doc.ParentPosition(), 1);
}

TEST(SavedPositions, BucketsGrowExactlyAndNamesOverwrite) {
    CXmlDocument doc(u"<r><a/><b/></r>");
    EXPECT_FALSE(doc.SavePosition(nullptr));
    EXPECT_FALSE(doc.RestorePosition(u"a"));
    // "a", "h", "o" and "v" have code-unit sums equal modulo 7: one bucket.
    doc.SetPosition(0, 1, 2);
    EXPECT_TRUE(doc.SavePosition(u"a"));
    doc.SetPosition(1, 3, 0);
    EXPECT_TRUE(doc.SavePosition(u"h"));
    EXPECT_EQ(doc.SavedBucketSlots(6), 2);
    doc.SetPosition(1, 0, 0);
    EXPECT_TRUE(doc.SavePosition(u"o"));
    EXPECT_TRUE(doc.SavePosition(u"v"));
    EXPECT_EQ(doc.SavedBucketSlots(6), 14);
    doc.SetPosition(0, 1, 0);
    EXPECT_TRUE(doc.SavePosition(u"h"));  // overwrites
    EXPECT_EQ(doc.SavedBucketSlots(6), 14);

    struct {
        const char16_t* name;
        Handle parent, main, child;
    } rows[] = {{u"a", 0, 1, 2}, {u"h", 0, 1, 0}, {u"o", 1, 0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Narrow(row.name));
        doc.ResetPosition();
        EXPECT_TRUE(doc.RestorePosition(row.name));
        EXPECT_EQ(doc.ParentPosition(), row.parent);
        EXPECT_EQ(doc.MainPosition(), row.main);
        EXPECT_EQ(doc.ChildPosition(), row.child);
    }
    EXPECT_FALSE(doc.RestorePosition(u"x"));
}

TEST(SavedPositions, PurgedWithRemovedElementsAndDroppedByParse) {
    CXmlDocument doc(u"<r><a/><b/></r>");
    doc.SetPosition(1, 2, 0);
    doc.SavePosition(u"a");
    doc.SetPosition(1, 3, 0);
    doc.SavePosition(u"h");
    doc.UnlinkElement(2);
    doc.PurgeSavedPositions();
    EXPECT_FALSE(doc.RestorePosition(u"a"));
    EXPECT_TRUE(doc.RestorePosition(u"h"));
    EXPECT_EQ(doc.MainPosition(), 3);
    doc.Parse();
    EXPECT_FALSE(doc.RestorePosition(u"h"));
    EXPECT_EQ(doc.SavedBucketSlots(6), 0);
}

TEST(Copying, CopiesAreIndependent) {
    CXmlDocument doc(u"<r><a x='1'/><b/></r>");
    doc.SetPosition(1, 3, 0);
    doc.SavePosition(u"b");
    CXmlDocument copy(doc);
    EXPECT_EQ(copy.MainPosition(), 3);
    EXPECT_EQ(copy.IndexCapacity(), 8);
    EXPECT_EQ(copy.SavedBucketSlots(0), 1);  // "b" = 98, bucket 0, one in-use slot
    EXPECT_TRUE(copy.RestorePosition(u"b"));

    copy.SetDocumentText(u"<other/>");
    copy.Record(1)->start = 77;
    EXPECT_EQ(doc.GetDocumentText(), u"<r><a x='1'/><b/></r>");
    EXPECT_EQ(doc.Record(1)->start, 0);
    EXPECT_TRUE(doc.RestorePosition(u"b"));

    CXmlDocument assigned;
    assigned = doc;
    assigned = assigned;
    EXPECT_EQ(assigned.GetDocumentText(), doc.GetDocumentText());
    EXPECT_EQ(CheckIndex(assigned), 3);
}

}  // namespace
}  // namespace xml
