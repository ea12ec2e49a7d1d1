// Editing in place: one replacement in the text per edit, then the index is patched so that it
// describes the new text exactly as a new parse would.
//
// Layout: new nodes are separated by "\r\n", nothing is indented; a parent without end tag gets
// one when its first child arrives.
//
// Record references are not held across AllocRecord or BuildElements: growing the index may move
// the last segment.
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include <vantrel/xml/xml_document.h>
#include "xml/char_classes.h"
#include "xml/detail.h"
#include "xml/messages.h"

namespace xml {

namespace {

using detail::Decimal;

bool IsWhitespaceOnly(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return detail::IsSpace(c); });
}

}  // namespace

// --- Primitives
// -----------------------------------------------------------------------------------

namespace {

// A piece taken from the text itself (a caller's pointer into it) must be copied first: making
// room moves the text.
bool PointsInto(const std::u16string& text, std::u16string_view piece) {
    const std::less<const char16_t*> below;
    return !piece.empty() && !below(piece.data(), text.data()) &&
           below(piece.data(), text.data() + text.size());
}

inline char16_t* CopyPiece(char16_t* to, std::u16string_view piece) {
    return detail::CopyUnits(to, piece);
}

// Moves n units within the text. The usual move is a short tail (the end tags after an edit),
// done without a call: every load comes before the first store, so overlapping ranges move right.
inline void MoveUnits(char16_t* to, const char16_t* from, size_t n) {
    if (n <= 8) {
        if (n >= 4) {
            uint64_t a, b;
            std::memcpy(&a, from, 8);
            std::memcpy(&b, from + n - 4, 8);
            std::memcpy(to, &a, 8);
            std::memcpy(to + n - 4, &b, 8);
        } else if (n >= 2) {
            uint32_t a, b;
            std::memcpy(&a, from, 4);
            std::memcpy(&b, from + n - 2, 4);
            std::memcpy(to, &a, 4);
            std::memcpy(to + n - 2, &b, 4);
        } else if (n == 1) {
            *to = *from;
        }
    } else if (n <= 16) {
        uint64_t a, b, c, d;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + 4, 8);
        std::memcpy(&c, from + n - 8, 8);
        std::memcpy(&d, from + n - 4, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + 4, &b, 8);
        std::memcpy(to + n - 8, &c, 8);
        std::memcpy(to + n - 4, &d, 8);
    } else if (n <= 32) {
        uint64_t a[4], b[4];
        std::memcpy(a, from, 32);
        std::memcpy(b, from + n - 16, 32);
        std::memcpy(to, a, 32);
        std::memcpy(to + n - 16, b, 32);
    } else {
        std::char_traits<char16_t>::move(to, from, n);
    }
}

}  // namespace

// Room for `added` more units, grown geometrically so that building a document by small edits
// copies the text a logarithmic number of times.
void CXmlDocument::ReserveTextFor(size_t added) {
    const size_t newLength = text_.size() + added;
    if (text_.capacity() < newLength) detail::GrowText(text_, newLength + newLength / 2 + 128);
}

// OpenGap(at, 0, added) for an offset inside the text: the common insertion, inline.
inline char16_t* CXmlDocument::InsertGap(size_t at, size_t added) {
    const size_t oldLength = text_.size();
    if (text_.capacity() < oldLength + added) ReserveTextFor(added);
    text_.append(added, u'\0');
    char16_t* gap = text_.data() + at;
    MoveUnits(gap + added, gap, oldLength - at);
    flags_ |= DOC_MODIFIED;
    return gap;
}

// Replaces removeCount units at offset by a gap of `added` units, returned for the caller to
// fill. The tail moves once, and only the units the text grows by are filled before it.
char16_t* CXmlDocument::OpenGap(int32_t offset, int32_t removeCount, size_t added) {
    const size_t oldLength = text_.size();
    // Kept inside the text whatever the caller asks.
    offset = static_cast<int32_t>(std::min(static_cast<size_t>(std::max(offset, 0)), oldLength));
    const size_t removed = std::min(static_cast<size_t>(std::max(removeCount, 0)),
                                    oldLength - static_cast<size_t>(offset));
    const size_t newLength = oldLength - removed + added;
    if (added > removed) {
        if (text_.capacity() < newLength) ReserveTextFor(added - removed);
        text_.append(added - removed, u'\0');
    }
    char16_t* gap = text_.data() + offset;
    if (added != removed)
        MoveUnits(gap + added, gap + removed, oldLength - static_cast<size_t>(offset) - removed);
    if (added < removed) text_.resize(newLength);
    flags_ |= DOC_MODIFIED;
    return gap;
}

void CXmlDocument::InsertText(int32_t offset, int32_t removeCount, std::u16string_view text) {
    if (PointsInto(text_, text)) {
        const std::u16string copy(text);
        InsertText(offset, removeCount, copy);
        return;
    }
    CopyPiece(OpenGap(offset, removeCount, text.size()), text);
}

void CXmlDocument::InsertText(int32_t offset, int32_t removeCount,
                              const std::u16string_view* pieces, int32_t count) {
    size_t added = 0;
    bool aliased = false;
    for (int32_t i = 0; i < count; ++i) {
        added += pieces[i].size();
        aliased |= PointsInto(text_, pieces[i]);
    }
    if (aliased) {
        std::u16string joined;
        joined.reserve(added);
        for (int32_t k = 0; k < count; ++k)
            joined.append(pieces[k]);
        InsertText(offset, removeCount, joined);
        return;
    }
    char16_t* to = OpenGap(offset, removeCount, added);
    for (int32_t i = 0; i < count; ++i)
        to = CopyPiece(to, pieces[i]);
}

// Everything in document order after h moves by delta; h's ancestors grow by delta. h's own start
// and length are the caller's. Ends at the document record or a holder (start-tag length 0).
void CXmlDocument::ShiftAfter(Handle h, int32_t delta, bool skipChildren) {
    if (delta == 0 || !IsLive(h)) return;
    // `first`, its following siblings and all their descendants, in document order: each record
    // looked up once (a long list of siblings is the common case).
    auto shiftFrom = [&](Handle first) {
        if (first == 0) return;
        const Handle stop = Rec(first).parent;
        for (Handle c = first;;) {
            ElementRecord& r = Rec(c);
            r.start += delta;
            if (r.firstChild != 0) {
                c = r.firstChild;
                continue;
            }
            Handle n = r.next;
            while (n == 0) {
                c = Rec(c).parent;
                if (c == stop) return;
                n = Rec(c).next;
            }
            c = n;
        }
    };
    if (!skipChildren) shiftFrom(Rec(h).firstChild);
    if (h == 0 || Rec(h).StartTagLength() == 0) return;
    // Up the ancestors, each record looked up once (records do not move here).
    for (ElementRecord* cur = &Rec(h);;) {
        shiftFrom(cur->next);
        const Handle a = cur->parent;
        ElementRecord& ancestor = Rec(a);
        ancestor.length += delta;
        if (a == 0 || ancestor.StartTagLength() == 0) return;
        cur = &ancestor;
    }
}

void CXmlDocument::ShiftAfterNode(Handle parent, Handle after, int32_t delta) {
    if (after != 0) {
        ShiftAfter(after, delta, true);
    } else if (Handle first = Rec(parent).firstChild; first != 0) {
        Rec(first).start += delta;
        ShiftAfter(first, delta, false);
    } else {
        Rec(parent).length += delta;
        ShiftAfter(parent, delta, true);
    }
}

// ShiftAfter(h, delta, h's children too) for an edit inside h. Most edits are in the last
// element written, which has no children and whose ancestors have no following siblings: then
// only the ancestors' lengths change, in one climb.
inline void CXmlDocument::ShiftFrom(Handle h, int32_t delta) {
    if (delta == 0) return;
    if (Rec(h).firstChild != 0) {
        ShiftAfter(h, delta, false);
        return;
    }
    for (Handle c = h;;) {
        const ElementRecord& r = Rec(c);
        if (r.next != 0) {
            ShiftAfter(c, delta, true);
            return;
        }
        const Handle a = r.parent;
        ElementRecord& ancestor = Rec(a);
        ancestor.length += delta;
        // The document record or a holder ends the climb, as in ShiftAfter.
        if (a == 0 || ancestor.StartTagLength() == 0) return;
        c = a;
    }
}

int32_t CXmlDocument::InsertNew(Handle P, Handle& R, InsertRequest& N) {
    const char16_t* x = text_.c_str();
    const uint32_t flags = N.flags;
    const bool breaks = !(flags & WRITE_NO_BREAKS);
    const bool before = (flags & WRITE_BEFORE) != 0;
    const bool replace = (flags & WRITE_REPLACE_CONTENT) != 0;
    int32_t pStart = 0, pStartTag = 0, pLength = static_cast<int32_t>(text_.size()), pEndTag = 0;
    bool unended = false;
    if (P != 0) {
        const ElementRecord& p = Rec(P);
        pStart = p.start;
        pStartTag = p.StartTagLength();
        pLength = p.length;
        pEndTag = p.EndTagLength();
        unended = (p.flags & ELEM_UNENDED) != 0;
    }
    const bool noEndTag = P != 0 && pStartTag == pLength;
    const bool noContent = P != 0 && pLength - pEndTag - pStartTag == 0;

    int32_t offset;
    if (N.length != 0)
        offset = N.offset + (before ? 0 : N.length);
    else if (R != 0)
        offset = Rec(R).start + (before ? 0 : Rec(R).length);
    else if (noEndTag)
        offset = pStart + pStartTag - (unended ? 0 : 1);
    else if (before || replace)
        offset = pStart + pStartTag;
    else
        offset = pStart + pLength - pEndTag;

    if (breaks && !replace && !noEndTag) offset = detail::OverSpaceToMarkup(x, offset);
    if (N.length == 0) {
        if (before && R != 0)
            R = (Rec(R).flags & ELEM_FIRST_CHILD) ? 0 : Rec(R).prev;
        else if (!before && R == 0 && Rec(P).firstChild != 0)
            R = Rec(Rec(P).firstChild).prev;  // appended: after the last child
    }
    N.length = static_cast<int32_t>(N.text.size());
    const std::u16string_view lineBreak = breaks ? u"\r\n" : u"";
    if (breaks && (noEndTag || noContent)) offset += 2;

    // The inserted text: up to five pieces around the markup.
    std::u16string_view pieces[5];
    int32_t count = 0;
    std::u16string name;
    int32_t removed = 0;
    int32_t at = offset;
    if (noEndTag) {
        name = GetTagName(P);
        pieces[count++] = breaks ? u">\r\n" : u">";
        pieces[count++] = N.text;
        pieces[count++] = lineBreak;
        pieces[count++] = u"</";
        pieces[count++] = name;
        at = pStart + pLength - (unended ? 1 : 2);
        removed = unended ? 0 : 1;
    } else {
        if (replace) {
            at = pStart + pStartTag;
            removed = pLength - pEndTag - pStartTag;
        } else if (noContent) {
            pieces[count++] = lineBreak;
            at = pStart + pStartTag;
        }
        pieces[count++] = N.text;
        pieces[count++] = lineBreak;
    }
    N.inserted = 0;
    for (int32_t i = 0; i < count; ++i)
        N.inserted += static_cast<int32_t>(pieces[i].size());
    InsertText(at, removed, pieces, count);
    // The parent's record changes once its text has (the insertion can fail for want of memory).
    if (noEndTag) {
        ElementRecord& p = Rec(P);
        if (unended)
            p.flags &= ~ELEM_UNENDED;
        else
            p.SetStartTagLength(pStartTag - 1);
        p.SetEndTagLength(static_cast<int32_t>(name.size()) + 3);
    }
    N.offset = offset;
    return removed;
}

// --- Helpers
// --------------------------------------------------------------------------------------

// Whether an end tag can be written for p if it has none: the tag-length field holds at most
// MAX_END_TAG_LENGTH.
bool CXmlDocument::CanCloseTag(Handle p) const {
    if (p == 0) return true;
    const ElementRecord& r = Rec(p);
    if (r.StartTagLength() != r.length) return true;
    return static_cast<int32_t>(GetTagName(p).size()) + 3 <= MAX_END_TAG_LENGTH;
}

// A cleared record to index a fragment under, at the level its top elements will have below p.
Handle CXmlDocument::NewHolder(Handle p) {
    Handle t = AllocRecord();
    ElementRecord& r = Rec(t);
    r = ElementRecord{};
    // Top-level elements have level 0, like the document record itself.
    r.flags = p == 0 ? 0 : detail::LevelBelow(Rec(p).flags);
    return t;
}

// Removes h's text (and the whitespace after it when that runs up to a '<' or the end) and its
// subtree; returns nothing, the caller reads the previous sibling first.
void CXmlDocument::RemoveElementText(Handle h, bool withSpace) {
    const ElementRecord& r = Rec(h);
    int32_t start = r.start;
    int32_t end = r.start + r.length;
    if (withSpace) {
        int32_t after = end;
        SkipWhitespace(text_.c_str(), after);
        if (text_[static_cast<size_t>(after)] == u'<' ||
            after == static_cast<int32_t>(text_.size()))
            end = after;
    }
    InsertText(start, end - start, {});
    ShiftAfter(h, start - end, true);
    UnlinkElement(h);
    PurgeSavedPositions();
}

// Clears p's ELEM_BAD_CONTENT when its content (child elements skipped whole) holds no lone end
// tag and no rejected token any more.
void CXmlDocument::ClearBadContentIfClean(Handle p) {
    const ElementRecord& r = Rec(p);
    int32_t begin = p != 0 ? r.ContentStart() : 0;
    int32_t end =
        p != 0 ? r.start + r.length - r.EndTagLength() : static_cast<int32_t>(text_.size());
    if (p != 0 && r.StartTagLength() == r.length) end = begin;
    TagScanner s;
    s.text = text_.c_str();
    s.flags = flags_;
    s.position = begin;
    NodeToken token;
    Handle next = r.firstChild;
    while (s.position < end) {
        int32_t type = NextToken(s, token);
        if (type == TOKEN_END_OF_TEXT) break;
        if (token.start >= end) break;
        if (type == TOKEN_END_TAG || type == TOKEN_ERROR) return;
        if (type == NODE_ELEMENT && next != 0) {
            s.position = std::max(s.position, Rec(next).start + Rec(next).length);
            next = Rec(next).next;
        }
    }
    Rec(p).flags &= ~ELEM_BAD_CONTENT;
}

// --- Adding
// ---------------------------------------------------------------------------------------

// Where a new node goes: under the main element after the child (WRITE_CHILD, which needs a main
// element), else at the main level after the main element or the current non-element node.
inline bool CXmlDocument::InsertionPoint(uint32_t flags, Handle& parent, Handle& reference,
                                         InsertRequest& req) const {
    if (flags & WRITE_CHILD) {
        if (main_ == 0) return false;
        parent = main_;
        reference = child_;
    } else {
        parent = parent_;
        reference = main_;
        req.offset = nodeOffset_;
        req.length = nodeLength_;
    }
    return true;
}

bool CXmlDocument::AddElement(const char16_t* name, const char16_t* value, uint32_t flags) {
    // Replacing the parent's content here would leave its children indexed without their text.
    flags &= ~WRITE_REPLACE_CONTENT;
    const int32_t n = capacity_ == 0 ? -1 : detail::NameLength(name, true);
    if (n < 0) return false;
    Handle P, R;
    InsertRequest req;
    if (!InsertionPoint(flags, P, R, req)) return false;
    const bool hasValue = value != nullptr && value[0] != 0;
    if ((flags & WRITE_NO_END_TAG) && hasValue) return false;
    // Only a parent without end tag needs the look at its name.
    if (P != 0 && Rec(P).StartTagLength() == Rec(P).length && !CanCloseTag(P)) return false;

    req.nodeType = NODE_ELEMENT;
    req.flags = flags;
    const std::u16string_view nameView(name, static_cast<size_t>(n));
    // The value as written: escaped on the way (its length counted first) or wrapped as CDATA.
    std::u16string_view raw;
    std::u16string cdata;
    size_t valueLength = 0;
    bool escape = false;
    if (hasValue) {
        if (n + 3 > MAX_END_TAG_LENGTH) return false;
        raw = value;
        if (flags & WRITE_CDATA) {
            cdata = WrapCdata(raw);
            raw = cdata;
            valueLength = cdata.size();
        } else {
            valueLength = detail::EscapedLength(raw, flags);
            escape = valueLength != raw.size();
        }
        // Offsets are 32-bit.
        if (valueLength > static_cast<size_t>(INT32_MAX / 2)) return false;
    }
    std::u16string_view close;
    int32_t length, startTag, endTag = 0;
    if (hasValue) {
        length = static_cast<int32_t>(valueLength) + 2 * n + 5;
        startTag = n + 2;
        endTag = n + 3;
    } else {
        close = (flags & WRITE_NO_END_TAG) ? u">" : (flags & WRITE_SPACED_EMPTY) ? u" />" : u"/>";
        length = startTag = n + 1 + static_cast<int32_t>(close.size());
    }
    if (startTag > MAX_START_TAG_LENGTH) return false;
    // The markup followed by a line break (which only the append below takes along).
    const size_t added = static_cast<size_t>(length) + 2;
    auto write = [&](char16_t* to) {
        *to++ = u'<';
        to = detail::CopyUnits(to, nameView);
        if (hasValue) {
            *to++ = u'>';
            to = escape ? detail::EscapeInto(to, raw, flags) : detail::CopyUnits(to, raw);
            *to++ = u'<';
            *to++ = u'/';
            to = detail::CopyUnits(to, nameView);
            *to++ = u'>';
        } else {
            to = detail::CopySmall(to, close);
        }
        to[0] = u'\r';
        to[1] = u'\n';
    };

    // After the last child of an element with an end tag, with line breaks: how trees are
    // built. The markup goes before the whitespace that leads to the parent's end tag, as
    // InsertNew places it, and the record becomes the last child.
    const bool append = R != 0 && req.length == 0 &&
                        (flags & (WRITE_BEFORE | WRITE_NO_BREAKS)) == 0 && Rec(R).next == 0 &&
                        P != 0 && Rec(P).StartTagLength() != Rec(P).length;
    Handle h;
    int32_t delta;
    if (append && !PointsInto(text_, nameView) && !PointsInto(text_, raw)) {
        // Written straight into the text. Its room is made before the record is taken, so that
        // nothing can fail once the index has changed.
        if (text_.capacity() < text_.size() + added) ReserveTextFor(added);
        h = freeList_ == 0 && used_ < capacity_ ? used_++ : AllocRecord();
        const int32_t offset =
            detail::OverSpaceToMarkup(text_.c_str(), Rec(R).start + Rec(R).length);
        write(InsertGap(static_cast<size_t>(offset), added));
        req.offset = offset;
        delta = static_cast<int32_t>(added);
    } else {
        // Put together first (the name or value may be a piece of the text): on the stack
        // unless it is long.
        char16_t shortMarkup[96];
        std::u16string markup;
        char16_t* to = shortMarkup;
        if (added > std::size(shortMarkup)) {
            markup.resize(added);
            to = markup.data();
        }
        write(to);
        h = AllocRecord();
        try {
            if (append) {
                const int32_t offset =
                    detail::OverSpaceToMarkup(text_.c_str(), Rec(R).start + Rec(R).length);
                InsertText(offset, 0, std::u16string_view(to, added));
                req.offset = offset;
                delta = static_cast<int32_t>(added);
            } else {
                req.text = std::u16string_view(to, static_cast<size_t>(length));
                const int32_t removed = InsertNew(P, R, req);
                delta = req.inserted - removed;
            }
        } catch (...) {
            GiveBackRecord(h);
            throw;
        }
    }
    ElementRecord& r = Rec(h);
    r.start = req.offset;
    r.length = length;
    r.tagLengths = 0;
    r.SetStartTagLength(startTag);
    r.SetEndTagLength(endTag);
    r.firstChild = 0;
    r.flags = (flags & WRITE_NO_END_TAG) ? ELEM_UNENDED : 0;
    if (append) {
        // Link(P, R, h) for a new last child; all three are live.
        r.parent = P;
        r.next = 0;
        r.prev = R;
        Rec(R).next = h;
        Rec(Rec(P).firstChild).prev = h;
        r.flags |= detail::LevelBelow(Rec(P).flags);
        ShiftFrom(h, delta);
    } else {
        LinkElement(P, R, h);
        ShiftAfter(h, delta, false);
    }
    // parent_ and main_ are live, h is new.
    if (flags & WRITE_CHILD)
        Place(parent_, main_, h);
    else
        Place(parent_, h, 0);
    return true;
}

bool CXmlDocument::AddElement(const char16_t* name, int32_t value, uint32_t flags) {
    return AddElement(name, Decimal(value).c_str(), flags);
}

bool CXmlDocument::AddNode(int32_t nodeType, const char16_t* data, uint32_t flags) {
    flags &= ~WRITE_REPLACE_CONTENT;
    if (capacity_ == 0) return false;
    if (!(nodeType & 0x70)) flags |= WRITE_NO_BREAKS;
    std::u16string_view d = data != nullptr ? std::u16string_view(data) : std::u16string_view();
    InsertRequest req;
    std::u16string markup;
    // An unknown type would insert nothing and leave an empty current node.
    if (!NodeText(markup, nodeType, d) || markup.empty()) return false;
    if (nodeType == NODE_ELEMENT &&
        (!IsWritableName(data, true) || static_cast<int32_t>(markup.size()) > MAX_START_TAG_LENGTH))
        return false;
    req.text = markup;
    Handle P = parent_, R = main_;
    if (!CanCloseTag(P)) return false;
    req.nodeType = nodeType;
    req.flags = flags;
    req.offset = nodeOffset_;
    req.length = nodeLength_;
    Handle h = nodeType == NODE_ELEMENT ? AllocRecord() : 0;
    int32_t removed;
    try {
        removed = InsertNew(P, R, req);
    } catch (...) {
        if (h != 0) GiveBackRecord(h);
        throw;
    }
    int32_t delta = req.inserted - removed;
    if (h != 0) {
        ElementRecord& r = Rec(h);
        r.start = req.offset;
        r.length = req.length;
        r.tagLengths = 0;
        r.SetStartTagLength(req.length);
        r.firstChild = 0;
        r.flags = 0;
        LinkElement(P, R, h);
        ShiftAfterNode(P, h, delta);
        SetPosition(P, h, 0);
    } else {
        ShiftAfterNode(P, R, delta);
        main_ = R;
        child_ = 0;
        nodeOffset_ = req.offset;
        nodeLength_ = req.length;
        nodeType_ = nodeType;
        if (nodeType == NODE_TEXT || nodeType == NODE_WHITESPACE)
            nodeType_ = IsWhitespaceOnly(d) ? NODE_WHITESPACE : NODE_TEXT;
    }
    return true;
}

bool CXmlDocument::AddMarkup(const char16_t* fragment, uint32_t flags) {
    flags &= ~WRITE_REPLACE_CONTENT;
    if (capacity_ == 0) return false;
    Handle P, R;
    InsertRequest req;
    if (!InsertionPoint(flags, P, R, req)) return false;
    if (!CanCloseTag(P)) return false;
    std::u16string frag = fragment != nullptr ? fragment : u"";

    Handle t = NewHolder(P);
    TagScanner s;
    s.text = frag.c_str();
    s.flags = flags_;
    // The holder and what it holds go back where the fragment cannot be parsed or written for
    // want of memory.
    try {
        BuildElements(t, s);
    } catch (...) {
        FreeSubtree(t);
        throw;
    }
    const Handle e = Rec(t).firstChild;
    const Handle g = e != 0 ? Rec(e).prev : 0;
    const bool illFormed = (Rec(t).flags & ELEM_ILL_FORMED) != 0;
    const bool result = e != 0 && !illFormed && e == g;
    if (Rec(t).flags & ELEM_BAD_CONTENT) Rec(P).flags |= ELEM_BAD_CONTENT;

    int32_t pieceStart = 0;
    req.flags = flags;
    if (e != 0 && !illFormed) {
        pieceStart = Rec(e).start;
        req.text = std::u16string_view(frag).substr(
            static_cast<size_t>(pieceStart),
            static_cast<size_t>(Rec(g).start + Rec(g).length - pieceStart));
    } else {
        req.text = frag;
        req.flags |= WRITE_NO_BREAKS;
    }
    int32_t removed;
    try {
        removed = InsertNew(P, R, req);
    } catch (...) {
        FreeSubtree(t);
        throw;
    }
    int32_t delta = req.inserted - removed;
    if (e != 0) {
        // From fragment offsets to document offsets; the walk stops at the holder.
        int32_t move = req.offset - pieceStart;
        Rec(e).start += move;
        ShiftAfter(e, move, false);
        for (Handle h = e; h != 0;) {
            Handle next = Rec(h).next;
            LinkElement(P, R, h);
            R = h;
            h = next;
        }
        Rec(t).firstChild = 0;
        FreeRecord(t);
        ShiftAfter(g, delta, true);
    } else {
        FreeRecord(t);
        ShiftAfterNode(P, R, delta);
    }
    if (flags & WRITE_CHILD)
        SetPosition(parent_, main_, e);
    else
        SetPosition(parent_, e, 0);
    return result;
}

bool CXmlDocument::ReplaceInnerMarkup(const char16_t* fragment) {
    if (capacity_ == 0 || main_ == 0 || nodeLength_ != 0) return false;
    const Handle m = main_;
    if (!CanCloseTag(m)) return false;
    std::u16string frag = fragment != nullptr ? fragment : u"";
    Handle t = NewHolder(m);
    TagScanner s;
    s.text = frag.c_str();
    s.flags = flags_;
    InsertRequest req;
    req.flags = WRITE_REPLACE_CONTENT | WRITE_NO_BREAKS;
    req.text = frag;
    Handle R = 0;
    int32_t removed;
    // The new content is parsed and written before the old content's records go, so that where
    // memory runs out the document stays as it was.
    try {
        BuildElements(t, s);
        removed = InsertNew(m, R, req);
    } catch (...) {
        FreeSubtree(t);
        throw;
    }
    if (Rec(m).firstChild != 0) {
        for (Handle c = Rec(m).firstChild; c != 0;)
            c = FreeSubtree(c);
        Rec(m).firstChild = 0;
        PurgeSavedPositions();
    }
    const bool illFormed = (Rec(t).flags & ELEM_ILL_FORMED) != 0;
    Rec(m).flags = (Rec(m).flags & ~ELEM_BAD_CONTENT) | (Rec(t).flags & ELEM_BAD_CONTENT);
    int32_t delta = req.inserted - removed;
    if (Handle e = Rec(t).firstChild; e != 0) {
        Rec(e).start += req.offset;
        ShiftAfter(e, req.offset, false);
        for (Handle h = e; h != 0; h = Rec(h).next)
            Rec(h).parent = m;
        Rec(m).firstChild = e;
    }
    Rec(t).firstChild = 0;
    FreeRecord(t);
    Rec(m).length += delta;
    ShiftAfter(m, delta, true);
    child_ = 0;
    return !illFormed;
}

// --- Attributes
// -----------------------------------------------------------------------------------

// Where an attribute edit must end at the latest: the '>' of an element's start tag, the '?' of
// an instruction's "?>". The scan can reach beyond, over the "?" of "<??>" or to the end of an
// unterminated tag.
inline int32_t CXmlDocument::LastTagUnit(Handle h, bool pi) const {
    if (pi) return nodeOffset_ + nodeLength_ - 2;
    return Rec(h).start + Rec(h).StartTagLength() - 1;
}

bool CXmlDocument::SetAttribute(Handle h, const char16_t* name, const char16_t* value) {
    const std::u16string_view raw = value != nullptr ? value : u"";
    return WriteAttribute(h, name, raw, detail::EscapedLength(raw, WRITE_ESCAPE_QUOTES));
}

bool CXmlDocument::SetAttribute(Handle h, const char16_t* name, int32_t value) {
    const Decimal digits(value);
    return WriteAttribute(h, name, digits.view(), digits.view().size());
}

// SetAttribute with the value's escaped length known.
bool CXmlDocument::WriteAttribute(Handle h, const char16_t* name, std::u16string_view raw,
                                  size_t escapedLength) {
    const int32_t nameLength = capacity_ == 0 ? -1 : detail::NameLength(name, false);
    if (nameLength < 0) return false;
    const bool pi = h == main_ && nodeLength_ != 0 && nodeType_ == NODE_PI;
    TagScanner s;
    // An element's record, looked up once: nothing below allocates records.
    ElementRecord* rec = nullptr;
    if (!pi && h != 0 && nodeType_ == NODE_ELEMENT && IsLive(h)) {
        // AttributeScanner's answer for an element, without the call.
        rec = &Rec(h);
        s.text = text_.c_str();
        s.flags = flags_;
        s.limit = static_cast<int32_t>(text_.size());
        s.position = rec->start + 1;
    } else if (!pi || !AttributeScanner(h, s)) {
        return false;  // AttributeScanner takes an element only in the way above
    }
    const std::u16string_view nameView(name, static_cast<size_t>(nameLength));
    // The value is escaped straight into the text below, which moves it: a name or value that
    // is a piece of the text is copied first.
    if (PointsInto(text_, nameView) || PointsInto(text_, raw)) {
        const std::u16string nameCopy(nameView), valueCopy(raw);
        return WriteAttribute(h, nameCopy.c_str(), valueCopy, escapedLength);
    }
    const int32_t last = pi ? LastTagUnit(h, pi) : rec->start + rec->StartTagLength() - 1;
    // Offsets are 32-bit.
    if (escapedLength > static_cast<size_t>(INT32_MAX / 2)) return false;
    int32_t at, removed;
    const bool found = FindAttribute(s, name, -1);
    const bool bare = found && s.nameStart == s.attributeStart;
    const int32_t added = (found ? 0 : 1 + nameLength) + (!found || bare ? 2 : 1) +
                          static_cast<int32_t>(escapedLength) + 1;
    if (found) {
        if (bare) {
            // A bare attribute: its value follows the name.
            at = s.nameEnd + 1;
            removed = 0;
        } else {
            bool quoted = (s.flags & SCAN_QUOTED) != 0;
            at = s.nameStart - (quoted ? 1 : 0);
            int32_t end = s.nameEnd + 1;
            if (quoted && end < static_cast<int32_t>(text_.size()) &&
                text_[static_cast<size_t>(end)] == text_[static_cast<size_t>(at)])
                ++end;
            removed = end - at;
        }
    } else {
        at = s.position;
        removed = 0;
    }
    if (at + removed > last) return false;
    int32_t delta = added - removed;
    if (!pi && rec->StartTagLength() + delta > MAX_START_TAG_LENGTH) return false;
    // [ name=]'value'
    // The offsets come from the index and a scan of the tag: inside the text.
    char16_t* to = removed == 0 ? InsertGap(static_cast<size_t>(at), static_cast<size_t>(added))
                                : OpenGap(at, removed, static_cast<size_t>(added));
    if (!found) {
        *to++ = u' ';
        to = CopyPiece(to, nameView);
    }
    if (!found || bare) *to++ = u'=';
    *to++ = u'\'';
    to = escapedLength != raw.size() ? detail::EscapeInto(to, raw, WRITE_ESCAPE_QUOTES)
                                     : CopyPiece(to, raw);
    *to = u'\'';
    if (pi) {
        ShiftAfterNode(parent_, main_, delta);
        nodeLength_ += delta;
    } else {
        rec->SetStartTagLength(rec->StartTagLength() + delta);
        rec->length += delta;
        ShiftFrom(h, delta);
    }
    return true;
}

bool CXmlDocument::RemoveAttribute(Handle h, const char16_t* name) {
    if (capacity_ == 0 || name == nullptr) return false;
    TagScanner s;
    if (!AttributeScanner(h, s) || !FindAttribute(s, name, -1)) return false;
    const bool pi = h == main_ && nodeLength_ != 0 && nodeType_ == NODE_PI;
    const int32_t last = LastTagUnit(h, pi);
    int32_t from = s.attributeSkip;
    int32_t end = s.nameEnd + 1;
    if (s.nameStart != s.attributeStart && (s.flags & SCAN_QUOTED) &&
        end < static_cast<int32_t>(text_.size()) &&
        text_[static_cast<size_t>(s.nameStart - 1)] == text_[static_cast<size_t>(end)])
        ++end;
    if (end > last) return false;
    int32_t count = end - from;
    InsertText(from, count, {});
    if (pi) {
        ShiftAfterNode(parent_, main_, -count);
        nodeLength_ -= count;
    } else {
        ElementRecord& r = Rec(h);
        r.SetStartTagLength(r.StartTagLength() - count);
        r.length -= count;
        ShiftAfter(h, -count, false);
    }
    return true;
}

// --- Text
// -----------------------------------------------------------------------------------------

bool CXmlDocument::SetElementText(Handle h, const char16_t* value, uint32_t flags) {
    if (capacity_ == 0) return false;
    std::u16string_view v = value != nullptr ? std::u16string_view(value) : std::u16string_view();
    if (h == main_ && nodeLength_ != 0) {
        std::u16string text;
        // An empty node text would leave no node to be current.
        if (!NodeText(text, nodeType_, v) || text.empty()) return false;
        if (nodeType_ == NODE_ELEMENT) return false;
        int32_t delta = static_cast<int32_t>(text.size()) - nodeLength_;
        InsertText(nodeOffset_, nodeLength_, text);
        ShiftAfterNode(parent_, main_, delta);
        nodeLength_ = static_cast<int32_t>(text.size());
        if (nodeType_ == NODE_TEXT || nodeType_ == NODE_WHITESPACE)
            nodeType_ = IsWhitespaceOnly(v) ? NODE_WHITESPACE : NODE_TEXT;
        return true;
    }
    if (h == 0 || !IsLive(h) || Rec(h).firstChild != 0 || !CanCloseTag(h)) return false;
    InsertRequest req;
    req.flags = WRITE_REPLACE_CONTENT | WRITE_NO_BREAKS;
    const std::u16string markup = (flags & WRITE_CDATA) ? WrapCdata(v) : Escape(v, flags);
    req.text = markup;
    Handle R = 0;
    int32_t removed = InsertNew(h, R, req);
    int32_t delta = req.inserted - removed;
    ShiftAfter(h, delta, false);
    Rec(h).length += delta;
    Rec(h).flags &= ~ELEM_BAD_CONTENT;
    return true;
}

bool CXmlDocument::SetElementText(Handle h, int32_t value) {
    return SetElementText(h, Decimal(value).c_str(), 0);
}

bool CXmlDocument::SetTextAtPath(const char16_t* path, const char16_t* value, uint32_t flags) {
    if (capacity_ == 0 || path == nullptr) return false;
    if (path[0] != u'/' || path[1] == u'/') {
        if (!FindElement(path)) return false;
        return SetElementText(main_, value, flags);
    }
    TagScanner s;
    s.text = text_.c_str();
    s.flags = flags_;
    Handle matched = 0;
    Handle cand = Rec(0).firstChild;
    int32_t i = 1;
    for (;;) {
        int32_t segStart = i;
        int32_t segEnd = i;
        while (path[segEnd] != 0 && path[segEnd] != u'/' && path[segEnd] != u'[')
            ++segEnd;
        Handle m = 0;
        if (segEnd > segStart) {
            for (Handle c = cand; c != 0 && m == 0; c = Rec(c).next) {
                if (path[segStart] == u'*' && segEnd == segStart + 1) {
                    m = c;
                    break;
                }
                s.position = Rec(c).start + 1;
                NextWord(s);
                if (NameMatches(s, path + segStart)) m = c;
            }
        }
        if (m == 0) {
            // Create the rest: plain names only, checked before anything is written.
            std::u16string rest(path + segStart);
            if (rest.find(u'[') != std::u16string::npos) return false;
            std::vector<std::u16string> names;
            for (size_t from = 0;;) {
                size_t slash = rest.find(u'/', from);
                names.push_back(
                    rest.substr(from, slash == std::u16string::npos ? slash : slash - from));
                if (slash == std::u16string::npos) break;
                from = slash + 1;
            }
            for (const auto& name : names)
                if (!IsWritableName(name.c_str(), true)) return false;
            SetPosition(matched, 0, 0);
            for (size_t k = 0; k < names.size(); ++k) {
                bool last = k + 1 == names.size();
                if (!AddElement(names[k].c_str(), last ? value : nullptr, 0)) return false;
                if (!last) EnterElement();
            }
            return true;
        }
        if (path[segEnd] == u'[') {
            Handle after = (Rec(m).flags & ELEM_FIRST_CHILD) ? 0 : Rec(m).prev;
            Handle h = FindElementAfter(matched, after, path + segStart);
            if (h == 0) return false;
            SetPosition(Rec(h).parent, h, 0);
            break;
        }
        matched = m;
        if (path[segEnd] == u'/' && path[segEnd + 1] != 0) {
            cand = Rec(m).firstChild;
            i = segEnd + 1;
            continue;
        }
        SetPosition(Rec(m).parent, m, 0);
        break;
    }
    return SetElementText(main_, value, flags);
}

// --- Removing
// -------------------------------------------------------------------------------------

bool CXmlDocument::RemoveElement() {
    if (capacity_ == 0 || main_ == 0 || nodeLength_ != 0 || nodeType_ != NODE_ELEMENT) return false;
    Handle h = main_;
    Handle prev = (Rec(h).flags & ELEM_FIRST_CHILD) ? 0 : Rec(h).prev;
    RemoveElementText(h, true);
    SetPosition(parent_, prev, 0);
    return true;
}

bool CXmlDocument::RemoveChildElement() {
    if (capacity_ == 0 || child_ == 0) return false;
    Handle h = child_;
    Handle prev = (Rec(h).flags & ELEM_FIRST_CHILD) ? 0 : Rec(h).prev;
    RemoveElementText(h, true);
    SetPosition(parent_, main_, prev);
    return true;
}

bool CXmlDocument::RemoveCurrentNode() {
    if (capacity_ == 0 || (main_ == 0 && nodeLength_ == 0)) return false;
    const Handle P = parent_;
    const bool element = nodeLength_ == 0;
    Handle ref;
    int32_t from, length, removedType;
    if (element) {
        const ElementRecord& r = Rec(main_);
        from = r.start;
        length = r.length;
        ref = (r.flags & ELEM_FIRST_CHILD) ? 0 : r.prev;
        removedType = NODE_ELEMENT;
    } else {
        from = nodeOffset_;
        length = nodeLength_;
        ref = main_;
        removedType = nodeType_;
    }

    // The node just before the removed range becomes current.
    int32_t scanFrom = ref != 0 ? Rec(ref).start + Rec(ref).length
                       : P != 0 ? Rec(P).ContentStart()
                                : 0;
    int32_t lastStart = -1, lastType = 0;
    {
        TagScanner s;
        s.text = text_.c_str();
        s.flags = flags_;
        s.position = scanFrom;
        NodeToken token;
        while (s.position < from) {
            int32_t type = NextToken(s, token);
            if (type == TOKEN_END_OF_TEXT || token.start >= from) break;
            if (type == NODE_ELEMENT) continue;
            lastStart = token.start;
            lastType = type == TOKEN_END_TAG ? NODE_LONE_END_TAG
                       : type == TOKEN_ERROR ? NODE_ERROR
                                             : type;
        }
    }

    if (element) {
        InsertText(from, length, {});
        ShiftAfter(main_, -length, true);
        UnlinkElement(main_);
        PurgeSavedPositions();
    } else {
        InsertText(from, length, {});
        ShiftAfterNode(P, ref, -length);
    }
    if (lastStart >= 0) {
        main_ = ref;
        nodeOffset_ = lastStart;
        nodeLength_ = from - lastStart;
        nodeType_ = lastType;
    } else {
        SetPosition(P, ref, 0);
    }
    child_ = 0;
    if (removedType == NODE_LONE_END_TAG || removedType == NODE_ERROR) ClearBadContentIfClean(P);
    return true;
}

}  // namespace xml
