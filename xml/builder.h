// The tree builder's state, shared by the exact loop (parser.cpp), which reads one token at a
// time, and the fast path (fast_parse.cpp), which hands it every token it does not take itself.
#pragma once

#include <string>
#include <vector>

#include <vantrel/xml/xml_document.h>

namespace xml {

struct CXmlDocument::OpenStack {
    // 8 bytes per open element: its name starts one past its '<', and until it closes its
    // record's length field holds its last child (the first child's previous link is set when it
    // closes).
    struct Entry {
        Handle element;
        int32_t nameLength;
    };
    // The slots grow by doubling and are never shrunk, so that the fast path can keep the count
    // and the slots' address in registers: [0, count) are open.
    std::vector<Entry> slots;
    size_t count = 0;

    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    Entry& back() { return slots[count - 1]; }
    Entry& operator[](size_t i) { return slots[i]; }
    void push_back(Entry e) {
        if (count == slots.size()) Grow();
        slots[count++] = e;
    }
    void pop_back() { --count; }
    void resize(size_t n) { count = n; }  // shrinks only
    void Grow() { slots.resize(slots.size() * 2 + 16); }
};

struct CXmlDocument::Builder {
    // length: the text's, or -1 to find it (the document's own text or up to its 0).
    Builder(CXmlDocument& d, Handle parent, TagScanner& scanner, int32_t length = -1);

    // The last child of the current element: p's is kept here, an open element's in its length.
    Handle& LastChildOfCurrent() {
        return stack.empty() ? pLast : doc.Rec(stack.back().element).length;
    }
    // A start tag [start, start + length) whose name has nameLength units.
    void AddElement(int32_t start, int32_t length, int32_t nameLength, bool empty);
    // The innermost open element e ends with the end tag [endStart, endStart + endLength); last
    // is its last child.
    void CloseInnermost(Handle e, Handle last, int32_t endStart, int32_t endLength) {
        ElementRecord& r = doc.Rec(e);
        r.length = endStart + endLength - r.start;
        r.SetEndTagLength(endLength);
        if (last != 0) doc.Rec(r.firstChild).prev = last;
        cur = r.parent;
        --depth;
        stack.pop_back();
    }
    void MarkError(Handle at) {
        doc.Rec(p).flags |= ELEM_ILL_FORMED;
        doc.Rec(at).flags |= ELEM_BAD_CONTENT;
    }
    // One token from s.position by the exact loop; false once the text has ended (every open
    // element is closed then).
    bool Step();
    // The text up to 'end' into copyTo (if any), for a parse that copies as it reads.
    void CopyUpTo(int32_t end) {
        if (copyTo != nullptr && end > copied) {
            copyTo->append(x + copied, static_cast<size_t>(end - copied));
            copied = end;
        }
    }

    CXmlDocument& doc;
    TagScanner& s;
    const char16_t* x;
    Handle p;
    bool ignoreCase;
    uint32_t baseLevel;
    int32_t limit;  // the text's length
    Handle cur;
    Handle first = 0;
    uint32_t depth = 0;
    Handle pLast;  // the last child of p; p's ring of previous links is completed at the end
    OpenStack stack;
    NodeToken token;
    std::u16string* copyTo = nullptr;
    int32_t copied = 0;
};

inline void CXmlDocument::Builder::AddElement(int32_t start, int32_t length, int32_t nameLength,
                                              bool empty) {
    Handle h = doc.freeList_ == 0 && doc.used_ < doc.capacity_ ? doc.used_++ : doc.AllocRecord();
    if (first == 0) first = h;
    ElementRecord& r = doc.Rec(h);
    r.next = 0;
    r.parent = cur;
    r.firstChild = 0;
    uint32_t level = baseLevel + depth;
    if (level > ELEM_LEVEL_MASK) level = ELEM_LEVEL_MASK;
    Handle& last = LastChildOfCurrent();
    if (last != 0) {
        doc.Rec(last).next = h;
        r.prev = last;
        r.flags = level;
    } else {
        doc.Rec(cur).firstChild = h;
        r.prev = h;
        r.flags = ELEM_FIRST_CHILD | level;
    }
    last = h;
    r.start = start;
    r.length = length;
    r.tagLengths = static_cast<uint32_t>(length);
    if (!empty) {
        ++depth;
        cur = h;
        r.length = 0;  // no last child yet
        stack.push_back({h, nameLength});
    }
}

}  // namespace xml
