// The element-tree builder and Parse: one pass over the tokens, an explicit stack of open start
// tags instead of recursion, and repairs of unended elements and stray end tags.
#include <cstdint>
#include <utility>
#include <vector>

#include <vantrel/xml/xml_document.h>
#include "xml/builder.h"
#include "xml/char_classes.h"
#include "xml/detail.h"
#include "xml/messages.h"
#include "xml/tag_scan.h"

namespace xml {

using detail::FormatMsg;
using detail::Msg;

bool CXmlDocument::SetDocumentText(const char16_t* text) {
    return SetCopiedText(text, text != nullptr ? detail::TextLength(text) : 0);
}

bool CXmlDocument::SetDocumentText(const std::u16string& text) {
    return SetCopiedText(text.data(), text.size());
}

bool CXmlDocument::SetDocumentText(std::u16string&& text) {
    text_ = std::move(text);
    text.clear();
    result_.clear();
    return Parse();
}

// The copy is made chunk by chunk as the parser reads the text, while each chunk is in the cache,
// instead of in a pass of its own before the parse.
bool CXmlDocument::SetCopiedText(const char16_t* from, size_t n) {
    const auto at = reinterpret_cast<uintptr_t>(from);
    auto within = [&](const std::u16string& s) {
        const auto own = reinterpret_cast<uintptr_t>(s.data());
        return at < own + (s.capacity() + 1) * sizeof(char16_t) && own < at + n * sizeof(char16_t);
    };
    if (n == 0 || n > static_cast<size_t>(INT32_MAX) || within(text_) || within(result_)) {
        // The text or the result text itself, or a part: read before its buffer is reused.
        detail::AssignText(text_, from, n);
        result_.clear();
        return Parse();
    }
    detail::ReserveText(text_, n);
    text_.clear();
    result_.clear();
    try {
        return ParseFrom(from, n, true);
    } catch (...) {
        // The document keeps its whole text; the room for it is there already.
        text_.append(from + text_.size(), n - text_.size());
        throw;
    }
}

bool CXmlDocument::Parse() {
    return ParseFrom(text_.c_str(), text_.size(), false);
}

bool CXmlDocument::ParseFrom(const char16_t* from, size_t n, bool copy) {
    std::u16string kept = std::move(result_);
    result_.clear();
    ResetPosition();
    saved_.reset();

    used_ = 1;
    Reserve(static_cast<int32_t>(n / 64 + 8));
    freeList_ = 0;
    Rec(0) = ElementRecord{};

    if (n == 0) {
        result_ = FormatMsg(Msg::kEmptyDocument);
    } else {
        TagScanner scanner;
        scanner.text = from;
        scanner.flags = flags_;
        Handle first = 0;
        if (!copy) {
            first = BuildElements(0, scanner);
        } else {
            Builder b(*this, 0, scanner, static_cast<int32_t>(n));
            b.copyTo = &text_;
            if (!BuildFast(b))
                while (b.Step()) {
                }
            b.CopyUpTo(b.limit);
            first = b.first;
        }
        Rec(0).length = static_cast<int32_t>(n);
        if (first == 0) {
            result_ = FormatMsg(Msg::kNoRoot);
        } else {
            Rec(0).firstChild = first;
            if (Rec(first).next != 0) result_ = FormatMsg(Msg::kRootSibling);
        }
    }
    ResetPosition();
    if (!kept.empty()) {
        if (!result_.empty()) {
            kept += u", ";
            kept += result_;
        }
        result_ = std::move(kept);
    }
    return CheckWellFormed();
}

CXmlDocument::Builder::Builder(CXmlDocument& d, Handle parent, TagScanner& scanner,
                               int32_t length)
    : doc(d),
      s(scanner),
      x(scanner.text),
      p(parent),
      ignoreCase((scanner.flags & DOC_IGNORE_CASE) != 0),
      baseLevel(d.Rec(parent).flags & ELEM_LEVEL_MASK),
      limit(length >= 0            ? length
            : x == d.text_.c_str() ? static_cast<int32_t>(d.text_.size())
                                   : static_cast<int32_t>(detail::TextLength(x))),
      cur(parent),
      pLast(d.Rec(parent).firstChild != 0 ? d.Rec(d.Rec(parent).firstChild).prev : 0) {}

Handle CXmlDocument::BuildElements(Handle p, TagScanner& s) {
    result_.clear();
    if (s.text == nullptr || !IsLive(p)) return 0;
    Builder b(*this, p, s);
    if (!BuildFast(b))
        while (b.Step()) {
        }
    return b.first;
}

bool CXmlDocument::Builder::Step() {
    // Character data produces no records: skip straight to the next markup.
    int32_t pos = detail::SkipToMarkup(x, s.position, limit);
    s.position = pos;

    // Complete start and end tags are read here, the same way NextToken reads them; anything
    // else (and any tag NextToken would reject) goes through NextToken.
    int32_t type = TOKEN_ERROR - 1;
    int32_t tStart = pos, tLength = 0, tNameLength = 0;
    uint32_t tFlags = 0;
    char16_t c1 = x[pos] == u'<' ? x[pos + 1] : 0;
    if (detail::Is(c1, detail::kNameStart)) {
        // The name holds no quote in all but odd cases: then the quote tracking can start
        // where the name ends.
        int32_t nameEnd = detail::ScanTagNameFast(x, pos + 1, limit);
        int32_t end = -1;
        if (x[nameEnd] == u'>')
            end = nameEnd;
        else if (detail::Is(x[nameEnd], detail::kNameEnd))
            end = detail::ScanQuotedTagFast(x, nameEnd, pos + 2, limit);
        if (end >= 0 && end - pos + 1 <= MAX_START_TAG_LENGTH) {
            tLength = end - pos + 1;
            tFlags = detail::IsEmptyElementTag(x, nameEnd, end) ? TOKEN_EMPTY_ELEMENT : 0;
            tNameLength = nameEnd - (pos + 1);
            s.position = end + 1;
            type = NODE_ELEMENT;
        }
    } else if (c1 == u'/') {
        // Usually the end tag closes the innermost element: compare with its name first.
        int32_t nameEnd = -1;
        if (!stack.empty()) {
            const auto& top = stack.back();
            int32_t candidate = pos + 2 + top.nameLength;
            if (candidate < limit && detail::Is(x[candidate], detail::kNameEnd) &&
                detail::SameUnits(x + pos + 2, x + doc.Rec(top.element).start + 1,
                                  top.nameLength)) {
                nameEnd = candidate;
                // "</name>" closes it at once, as the end-tag handling below would.
                if (x[candidate] == u'>' && candidate - pos + 1 <= MAX_END_TAG_LENGTH) {
                    const Handle e = top.element;
                    CloseInnermost(e, doc.Rec(e).length, pos, candidate - pos + 1);
                    s.position = candidate + 1;
                    return true;
                }
            }
        }
        if (nameEnd < 0) nameEnd = detail::ScanTagName(x, pos + 2, false);
        int32_t end = nameEnd;
        while (x[end] != 0 && x[end] != u'>')
            ++end;
        if (x[end] == u'>' && end - pos + 1 <= MAX_END_TAG_LENGTH) {
            s.nameStart = pos + 2;
            s.nameEnd = nameEnd - 1;
            tLength = end - pos + 1;
            s.position = end + 1;
            type = TOKEN_END_TAG;
        }
    }
    if (type < TOKEN_ERROR) {
        type = NextToken(s, token);
        tStart = token.start;
        tLength = token.length;
        tFlags = token.flags;
        tNameLength = token.nameLength;
    }
    if (type == NODE_ELEMENT) {
        AddElement(tStart, tLength, tNameLength, (tFlags & TOKEN_EMPTY_ELEMENT) != 0);
    } else if (type == TOKEN_END_TAG) {
        const char16_t* word = x + s.nameStart;
        int32_t wordLength = s.nameEnd - s.nameStart + 1;
        if (wordLength < 0) wordLength = 0;
        int32_t found = -1;
        const auto& top = stack.empty() ? OpenStack::Entry{0, -1} : stack.back();
        if (!ignoreCase && top.nameLength == wordLength &&
            detail::SameUnits(word, x + doc.Rec(top.element).start + 1, wordLength))
            found = static_cast<int32_t>(stack.size()) - 1;
        for (int32_t i = found < 0 ? static_cast<int32_t>(stack.size()) - 1 : -1; i >= 0; --i) {
            const auto& open = stack[static_cast<size_t>(i)];
            if (detail::WordMatchesName(word, wordLength, x + doc.Rec(open.element).start + 1,
                                        open.nameLength, ignoreCase)) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            MarkError(cur);
            if (doc.result_.empty())
                doc.result_ =
                    FormatMsg(Msg::kNoStartTag,
                              {std::u16string_view(word, static_cast<size_t>(wordLength)), tStart});
            return true;
        }
        Handle e = stack[static_cast<size_t>(found)].element;
        int32_t inner = static_cast<int32_t>(stack.size()) - 1 - found;
        Handle last = inner > 0
                          ? doc.CloseUnended(x, stack, inner, p, tStart, s.nameStart, wordLength)
                          : doc.Rec(e).length;
        CloseInnermost(e, last, tStart, tLength);
        depth -= static_cast<uint32_t>(inner);
    } else if (type == TOKEN_ERROR) {
        MarkError(cur);
        if (doc.result_.empty()) doc.result_ = token.text;
    } else if (type == TOKEN_END_OF_TEXT) {
        if (!stack.empty())
            pLast = doc.CloseUnended(x, stack, static_cast<int32_t>(stack.size()), p, -1, 0, 0);
        if (pLast != 0) doc.Rec(doc.Rec(p).firstChild).prev = pLast;
        return false;
    }
    return true;
}

// Closes the innermost 'count' open elements as unended. Each spans its start tag only; its
// children become its following siblings under the parent of the outermost one, in document
// order, keeping their levels. Done in one pass so that every child is relinked once. Returns the
// new last child of that parent. The message names elements in `x`, the text being built from
// (a fragment's own text while markup is added), at offsets into it.
Handle CXmlDocument::CloseUnended(const char16_t* x, OpenStack& stack, int32_t count, Handle p,
                                  int32_t endStart, int32_t endNameStart, int32_t endNameLength) {
    Rec(p).flags |= ELEM_ILL_FORMED;
    const auto& innermost = stack.back();
    if (result_.empty()) {
        std::u16string_view innerName(x + Rec(innermost.element).start + 1,
                                      static_cast<size_t>(innermost.nameLength));
        Handle e = innermost.element;
        if (endStart < 0)
            result_ = FormatMsg(Msg::kNotEnded, {innerName, Rec(e).start});
        else
            result_ = FormatMsg(
                Msg::kEndTagMismatch,
                {std::u16string_view(x + endNameStart, static_cast<size_t>(endNameLength)),
                 endStart + 1, innerName, Rec(e).start});
    }

    size_t outer = stack.size() - static_cast<size_t>(count);
    Handle outermost = stack[outer].element;
    Handle target = Rec(outermost).parent;
    bool badContent = false;
    Handle tail = outermost;
    for (size_t i = outer; i < stack.size(); ++i) {
        Handle e = stack[i].element;
        // e is the tail of the rebuilt chain: its own children follow it.
        ElementRecord& r = Rec(e);
        r.SetEndTagLength(0);
        r.flags |= ELEM_UNENDED;
        r.length = r.StartTagLength();
        if (r.flags & ELEM_BAD_CONTENT) {
            badContent = true;
            r.flags &= ~ELEM_BAD_CONTENT;
        }
        Handle child = r.firstChild;
        r.firstChild = 0;
        if (child != 0) {
            Rec(child).flags &= ~ELEM_FIRST_CHILD;
            Rec(child).prev = e;
            r.next = child;
            for (;;) {
                ElementRecord& c = Rec(child);
                c.parent = target;
                tail = child;
                if (c.next == 0) break;
                child = c.next;
            }
        } else {
            tail = e;
        }
    }
    Rec(Rec(target).firstChild).prev = tail;
    if (badContent) Rec(target).flags |= ELEM_BAD_CONTENT;
    stack.resize(outer);
    return tail;
}

}  // namespace xml
