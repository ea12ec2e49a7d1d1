// The document object: construction and copying, the segmented element index, positions and
// saved positions.
#include <algorithm>
#include <cstring>
#include <utility>

#include <vantrel/xml/xml_document.h>
#include "xml/detail.h"

namespace xml {

namespace {

// Saved positions are hashed by name into this many buckets, each a vector of slots.
constexpr int32_t kSavedBuckets = 7;
// Flags of a saved slot. Main and child record which level was saved, and neither means the
// parent. In-use marks an occupied slot, and last marks a bucket's final slot.
constexpr int32_t kSavedMain = 1;
constexpr int32_t kSavedChild = 2;
constexpr int32_t kSavedInUse = 4;
constexpr int32_t kSavedLast = 8;

// Sums the name's code units modulo the bucket count. Example: "ab" gives 97 + 98 = 195, and 195 %
// 7 = 6. An empty name lands in bucket 0.
int32_t BucketOf(const char16_t* name) {
    uint32_t sum = 0;
    for (const char16_t* p = name; *p != 0; ++p)
        sum += *p;
    return static_cast<int32_t>(sum % kSavedBuckets);
}

}  // namespace

CXmlDocument::CXmlDocument() {
    SetDocumentText(nullptr);
}

CXmlDocument::CXmlDocument(const char16_t* text) {
    SetDocumentText(text);
}

CXmlDocument::CXmlDocument(const std::u16string& text) {
    SetDocumentText(text);
}

CXmlDocument::CXmlDocument(std::u16string&& text) {
    SetDocumentText(std::move(text));
}

// Copies the text and positions as they are. The index and saved positions are rebuilt below in
// compact form.
CXmlDocument::CXmlDocument(const CXmlDocument& other)
    : text_(other.text_),
      result_(other.result_),
      parent_(other.parent_),
      main_(other.main_),
      child_(other.child_),
      used_(other.used_),
      freeList_(other.freeList_),
      nodeType_(other.nodeType_),
      nodeOffset_(other.nodeOffset_),
      nodeLength_(other.nodeLength_),
      flags_(other.flags_) {
    if (other.capacity_ > 0) {
        // Exactly as many segments as the used records need; all but the last are full.
        int32_t n = std::max(used_, 8);
        // Segment s holds handles from s << 16 on. Example: used_ = 70000 gives two segments, the
        // first full and the second of 70000 - 65536 = 4464 records. Fewer than 8 used records
        // still get room for 8.
        int32_t segments = ((n - 1) >> 16) + 1;
        // Value-initialised, so segment slots not yet allocated hold null if ClearIndex runs after
        // a failure.
        segments_ = new ElementRecord*[segments]();
        segmentCapacity_ = segments;
        try {
            for (int32_t s = 0; s < segments; ++s) {
                int32_t size = s < segments - 1 ? SEGMENT_RECORDS : n - (s << 16);
                segments_[s] = detail::AllocateSegment(size);
                // Only used records are copied; the rest of the last segment stays uninitialised
                // until it is handed out.
                int32_t copied = std::min(used_ - (s << 16), size);
                if (copied > 0)
                    std::memcpy(segments_[s], other.segments_[s],
                                static_cast<size_t>(copied) * sizeof(ElementRecord));
            }
        } catch (...) {
            // Frees the segments made so far and leaves an empty index before the exception
            // continues.
            ClearIndex();
            throw;
        }
        capacity_ = n;
    }
    if (other.saved_) {
        saved_.reset(new std::vector<SavedEntry>[kSavedBuckets]);
        for (int32_t b = 0; b < kSavedBuckets; ++b) {
            const auto& from = other.saved_[b];
            // Only the run of in-use slots at the front of a bucket is copied, and its final slot
            // is marked last, so the copy holds no free slots. A bucket whose first slot is free
            // stays empty.
            if (from.empty() || !(from[0].flags & kSavedInUse)) continue;
            size_t inUse = 0;
            while (inUse < from.size() && (from[inUse].flags & kSavedInUse))
                ++inUse;
            auto& to = saved_[b];
            to.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(inUse));
            for (auto& entry : to)
                entry.flags &= ~kSavedLast;
            to.back().flags |= kSavedLast;
        }
    }
}

// Copy and swap: if copying throws, this document is unchanged.
CXmlDocument& CXmlDocument::operator=(const CXmlDocument& other) {
    if (this != &other) {
        CXmlDocument copy(other);
        Swap(copy);
    }
    return *this;
}

CXmlDocument::~CXmlDocument() {
    ClearIndex();
}

// Afterwards Record returns nullptr for every handle, and CheckWellFormed and ElementCount treat
// the index as absent. The text and positions are left untouched.
void CXmlDocument::ClearIndex() {
    for (int32_t s = 0; s < segmentCapacity_; ++s)
        detail::FreeSegment(segments_[s]);
    delete[] segments_;
    segments_ = nullptr;
    capacity_ = 0;
    segmentCapacity_ = 0;
    used_ = 0;
    freeList_ = 0;
}

void CXmlDocument::Swap(CXmlDocument& other) noexcept {
    std::swap(text_, other.text_);
    std::swap(result_, other.result_);
    std::swap(parent_, other.parent_);
    std::swap(main_, other.main_);
    std::swap(child_, other.child_);
    std::swap(used_, other.used_);
    std::swap(freeList_, other.freeList_);
    std::swap(nodeType_, other.nodeType_);
    std::swap(nodeOffset_, other.nodeOffset_);
    std::swap(nodeLength_, other.nodeLength_);
    std::swap(flags_, other.flags_);
    std::swap(saved_, other.saved_);
    std::swap(segments_, other.segments_);
    std::swap(capacity_, other.capacity_);
    std::swap(segmentCapacity_, other.segmentCapacity_);
}

// --- Index
// ----------------------------------------------------------------------------------------

bool CXmlDocument::Reserve(int32_t n) {
    // n == 0 asks for half as much again as is used, so 100 used records ask for 150.
    if (n == 0) n = used_ + used_ / 2;
    if (capacity_ >= n) return true;
    // last is the index of the last existing segment. One call adds at most one segment, so a
    // larger request is capped at the end of the next segment. Example: from empty, a request for
    // 200000 records gives newLast 3, which is cut to 1, leaving two full segments.
    int32_t last = capacity_ > 0 ? (capacity_ - 1) >> 16 : 0;
    int32_t newLast = (n - 1) >> 16;
    if (newLast > last + 1) {
        newLast = last + 1;
        n = (newLast + 1) * SEGMENT_RECORDS;
    }
    // Example: capacity 65536 and n 70000 give last 0 and newLast 1. Segment 0 is filled out to a
    // full segment if needed, and a new segment of 70000 - 65536 = 4464 records is made.
    const int32_t filled = capacity_ - (last << 16);  // records of segment `last` so far
    const int32_t lastSize = newLast > last ? SEGMENT_RECORDS : n - (last << 16);

    // New blocks first, then segment `last` grown in place where the allocator can (no copy of
    // its records); a failure at any step leaves the index as it was.
    std::unique_ptr<ElementRecord*[]> table;
    if (segmentCapacity_ <= newLast) {
        // Room for about twice the segments needed, so later growth rarely needs a new table.
        table.reset(new ElementRecord*[2 * newLast + 4]());
        if (capacity_ > 0)
            std::copy(segments_, segments_ + ((capacity_ - 1) >> 16) + 1, table.get());
    }
    std::unique_ptr<ElementRecord, detail::SegmentDeleter> segment;
    if (newLast > last) segment.reset(detail::AllocateSegment(n - (newLast << 16)));
    // A segment that holds no records yet (filled 0) is created from nullptr instead of being
    // resized.
    ElementRecord* grown =
        filled == lastSize
            ? segments_[last]
            : detail::ResizeSegment(filled > 0 ? segments_[last] : nullptr, lastSize);

    // Nothing from here on can throw, so the new table and segments are installed together.
    if (table) {
        delete[] segments_;
        segments_ = table.release();
        segmentCapacity_ = 2 * newLast + 4;
    }
    segments_[last] = grown;
    if (segment) segments_[newLast] = segment.release();
    capacity_ = n;
    // Always true on return; a failure surfaces as a thrown exception instead.
    return true;
}

// Freed records are handed out again first, the most recently freed first. Otherwise the index
// grows. For small counts the halfway growth of Reserve(0) may add no room (used_ 1 asks for only
// 1), so a second call asks for one more record.
Handle CXmlDocument::AllocRecord() {
    if (freeList_ != 0) {
        Handle h = freeList_;
        freeList_ = Rec(h).next;
        return h;
    }
    if (used_ == capacity_) {
        Reserve(0);
        if (used_ == capacity_) Reserve(used_ + 1);
    }
    return used_++;
}

// Returns the freed record's next sibling, read before next is reused as the free-list link, or 0
// when the handle is refused. Handle 0 is the document record and is never freed.
Handle CXmlDocument::FreeRecord(Handle h) {
    // A record freed twice would enter the free list twice and later be handed out twice.
    if (h <= 0 || h >= used_ || Rec(h).flags == ELEM_DELETED) return 0;
    // Positions never name a free record: moves take them without a check.
    if (h == parent_)
        ResetPosition();
    else if (h == main_)
        ResetMainPosition();
    else if (h == child_)
        child_ = 0;
    ElementRecord& r = Rec(h);
    Handle next = r.next;
    r.next = freeList_;
    r.flags = ELEM_DELETED;
    freeList_ = h;
    return next;
}

// Frees h and all its descendants, children before parents, without recursion or a stack. It walks
// down first children, then across siblings and up, and relies on FreeRecord leaving each record's
// parent intact. Returns h's former next sibling. It does not unlink h from its parent;
// UnlinkElement does that before calling it.
Handle CXmlDocument::FreeSubtree(Handle h) {
    if (h == 0 || !IsLive(h)) return 0;
    Handle result = Rec(h).next;
    Handle cur = h;
    for (;;) {
        while (Rec(cur).firstChild != 0)
            cur = Rec(cur).firstChild;
        // Every child of cur is freed (or it has none): free cur itself.
        for (;;) {
            if (cur == h) {
                FreeRecord(h);
                return result;
            }
            Handle sibling = FreeRecord(cur);
            Handle parent = Rec(cur).parent;  // still intact after freeing
            if (sibling != 0) {
                cur = sibling;
                break;
            }
            // Every child of this parent has now been freed, so the next pass frees the parent
            // itself.
            cur = parent;
        }
    }
}

// Checks only that h is an allocated handle and that parent and after are live before linking.
void CXmlDocument::LinkElement(Handle parent, Handle after, Handle h) {
    if (h <= 0 || h >= used_ || !IsLive(parent) || (after != 0 && !IsLive(after))) return;
    Link(parent, after, h);
}

// Siblings form a list through next, and the first child's prev points at the last child, so prev
// forms a ring; a lone child's prev is itself. With after == 0, h goes first; otherwise it goes
// right after after.
void CXmlDocument::Link(Handle parent, Handle after, Handle h) {
    ElementRecord& r = Rec(h);
    r.parent = parent;
    if (after != 0) {
        ElementRecord& a = Rec(after);
        r.flags &= ~ELEM_FIRST_CHILD;
        r.next = a.next;
        // When after was the last child, h becomes the last, and the first child's ring link moves
        // to h.
        if (r.next != 0)
            Rec(r.next).prev = h;
        else
            Rec(Rec(parent).firstChild).prev = h;
        a.next = h;
        r.prev = after;
    } else {
        r.flags |= ELEM_FIRST_CHILD;
        Handle first = Rec(parent).firstChild;
        if (first != 0) {
            ElementRecord& f = Rec(first);
            r.next = first;
            r.prev = f.prev;
            f.prev = h;
            f.flags &= ~ELEM_FIRST_CHILD;
        } else {
            r.next = 0;
            r.prev = h;
        }
        Rec(parent).firstChild = h;
    }
    // A child of the document record (parent 0) keeps whatever level bits it already had.
    if (parent != 0) r.flags = (r.flags & ~ELEM_LEVEL_MASK) | detail::LevelBelow(Rec(parent).flags);
}

// Returns the previous sibling, or 0 when h was the first child. In that case the new first child
// inherits the ring link and the first-child flag. The subtree is freed only after it has been
// unlinked.
Handle CXmlDocument::UnlinkElement(Handle h) {
    if (h == 0 || !IsLive(h)) return 0;
    ElementRecord& r = Rec(h);
    ElementRecord& parent = Rec(r.parent);
    Handle result = 0;
    if (parent.firstChild == h) {
        parent.firstChild = r.next;
        if (r.next != 0) {
            ElementRecord& n = Rec(r.next);
            n.prev = r.prev;
            n.flags |= ELEM_FIRST_CHILD;
        }
    } else {
        Handle p = r.prev;
        Rec(p).next = r.next;
        if (r.next != 0)
            Rec(r.next).prev = p;
        else
            Rec(parent.firstChild).prev = p;
        result = p;
    }
    FreeSubtree(h);
    return result;
}

// Handle 0, the document record, is valid whenever the index exists.
const ElementRecord* CXmlDocument::Record(Handle h) const {
    if (h < 0 || h >= used_ || h >= capacity_) return nullptr;
    return &Rec(h);
}

ElementRecord* CXmlDocument::Record(Handle h) {
    if (h < 0 || h >= used_ || h >= capacity_) return nullptr;
    return &Rec(h);
}

// Well formed means no error flag on the document record and exactly one top-level element. An
// empty index does not count as well formed.
bool CXmlDocument::CheckWellFormed() const {
    if (capacity_ == 0) return false;
    const ElementRecord& doc = Rec(0);
    return !(doc.flags & ELEM_ILL_FORMED) && doc.firstChild != 0 && Rec(doc.firstChild).next == 0;
}

// Counts live elements as used records less the document record and the free list. Example: 10
// used with 3 free gives 6. The walk stops after used_ steps.
int32_t CXmlDocument::ElementCount() const {
    if (capacity_ == 0) return 0;
    int32_t freeCount = 0;
    for (Handle h = freeList_; h != 0 && freeCount < used_; h = Rec(h).next)
        ++freeCount;
    return used_ - 1 - freeCount;
}

// --- Positions
// ------------------------------------------------------------------------------------

void CXmlDocument::ResetPosition() {
    parent_ = main_ = child_ = 0;
    nodeType_ = nodeOffset_ = nodeLength_ = 0;
}

void CXmlDocument::ResetMainPosition() {
    main_ = child_ = 0;
    nodeType_ = nodeOffset_ = nodeLength_ = 0;
}

void CXmlDocument::ResetChildPosition() {
    child_ = 0;
}

// Saves the innermost position that is set: the child if any, else the main element, else the
// parent. Saving under a name again overwrites that slot. A new bucket starts with two slots, the
// second marked last. When the last slot is reached full, the bucket grows to 2i + 12 slots (2
// slots become 14), and the entry goes in the slot right after it.
bool CXmlDocument::SavePosition(const char16_t* name) {
    if (name == nullptr) return false;
    SavedEntry entry;
    entry.name = name;
    if (child_ != 0) {
        entry.handle = child_;
        entry.flags = kSavedChild;
    } else if (main_ != 0) {
        entry.handle = main_;
        entry.flags = kSavedMain;
    } else {
        entry.handle = parent_;
    }
    entry.flags |= kSavedInUse;
    if (!saved_) saved_.reset(new std::vector<SavedEntry>[kSavedBuckets]);
    auto& bucket = saved_[BucketOf(name)];
    if (bucket.empty()) {
        bucket.resize(2);
        bucket[1].flags = kSavedLast;
    }
    for (size_t i = 0;; ++i) {
        SavedEntry& slot = bucket[i];
        bool last = (slot.flags & kSavedLast) != 0;
        if (!(slot.flags & kSavedInUse) || slot.name == entry.name) {
            // A reused slot keeps its own last mark, which stays with the slot position rather
            // than with the entry.
            entry.flags |= slot.flags & kSavedLast;
            slot = std::move(entry);
            return true;
        }
        if (last) {
            size_t grown = 2 * i + 12;
            bucket.resize(grown);
            // After growth, only the new final slot carries the last mark.
            bucket[i].flags &= ~kSavedLast;
            bucket[grown - 1].flags = kSavedLast;
            bucket[i + 1] = std::move(entry);
            bucket[i + 1].flags &= ~kSavedLast;
            if (i + 1 == grown - 1) bucket[i + 1].flags |= kSavedLast;
            return true;
        }
    }
}

// The scan stops at the first free slot, which relies on in-use slots staying at the front of the
// bucket. A saved element that is no longer live falls back to handle 0. A child entry restores
// grandparent, parent and child; a main entry restores parent and main.
bool CXmlDocument::RestorePosition(const char16_t* name) {
    if (name == nullptr || !saved_) return false;
    const auto& bucket = saved_[BucketOf(name)];
    for (const SavedEntry& entry : bucket) {
        if (!(entry.flags & kSavedInUse)) break;
        if (entry.name != name) continue;
        Handle h = IsLive(entry.handle) ? entry.handle : 0;
        if (entry.flags & kSavedChild) {
            Handle parent = Rec(h).parent;
            SetPosition(Rec(parent).parent, parent, h);
        } else if (entry.flags & kSavedMain) {
            SetPosition(Rec(h).parent, h, 0);
        } else {
            parent_ = h;
            main_ = child_ = 0;
            nodeType_ = nodeOffset_ = nodeLength_ = 0;
        }
        return true;
    }
    return false;
}

// Drops entries whose element has been freed and moves the survivors forward, keeping in-use slots
// at the front. The last mark stays with each slot position. Vacated slots are cleared, keeping
// only that mark.
void CXmlDocument::PurgeSavedPositions() {
    if (!saved_) return;
    for (int32_t b = 0; b < kSavedBuckets; ++b) {
        auto& bucket = saved_[b];
        size_t kept = 0;
        for (size_t i = 0; i < bucket.size() && (bucket[i].flags & kSavedInUse); ++i) {
            Handle h = bucket[i].handle;
            if (h > 0 && h < used_ && Rec(h).flags == ELEM_DELETED) continue;
            if (kept != i) {
                int32_t lastMark = bucket[kept].flags & kSavedLast;
                bucket[kept] = std::move(bucket[i]);
                bucket[kept].flags = (bucket[kept].flags & ~kSavedLast) | lastMark;
            }
            ++kept;
        }
        for (size_t i = kept; i < bucket.size() && (bucket[i].flags & kSavedInUse); ++i) {
            bucket[i].flags &= kSavedLast;
            bucket[i].name.clear();
            bucket[i].handle = 0;
        }
    }
}

// Counts a bucket's slots, free ones included. Returns 0 for an invalid bucket or when nothing has
// ever been saved.
int32_t CXmlDocument::SavedBucketSlots(int32_t bucket) const {
    if (!saved_ || bucket < 0 || bucket >= kSavedBuckets) return 0;
    return static_cast<int32_t>(saved_[bucket].size());
}

}  // namespace xml
