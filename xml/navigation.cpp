// Moves over the element index (by name, by path, node by node) and reads out of the text.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <vantrel/xml/xml_document.h>
#include "xml/char_classes.h"
#include "xml/detail.h"
#include "xml/messages.h"
#include "xml/tag_scan.h"

namespace xml {

namespace {

// The part of [offset, offset + length) that starts 'skip' units in and ends 'trim' units early.
std::u16string Inner(const std::u16string& text, int32_t offset, int32_t length, int32_t skip,
                     int32_t trim) {
    int32_t n = length - skip - trim;
    if (n <= 0) return {};
    return text.substr(static_cast<size_t>(offset + skip), static_cast<size_t>(n));
}

// The length of a path that is one plain name: no step, predicate or wildcard, and nothing that
// would end a tag's first word. 0 otherwise. Every unit looked for lies at or below ']', so
// lower-case letters cost one comparison.
int32_t PlainNameLength(const char16_t* path) {
    int32_t n = 0;
    for (char16_t c; (c = path[n]) != 0; ++n)
        if (c <= u']' && (detail::Is(c, detail::kWordStop) || c == u'[' || c == u']' || c == u'*'))
            return 0;
    return n;
}

// The length of a path step's name up to its end or delimiter (" =/[]"), when it holds nothing that
// would end a tag's first word (so that it can be compared in place); 0 otherwise.
int32_t StepNameLength(const char16_t* step) {
    int32_t n = 0;
    for (char16_t c; (c = step[n]) > u']' ||
                     (c != 0 && c != u'/' && c != u'[' && c != u']' && c != u'=' && c != u' ');
         ++n)
        if (c <= u']' && detail::Is(c, detail::kWordStop)) return 0;
    return n;
}

}  // namespace

// --- Moves
// ----------------------------------------------------------------------------------------

// Next element in document order after h that is not inside h: h's next sibling, or the next
// sibling of the nearest ancestor that has one.
static Handle NextOutside(const CXmlDocument& doc, Handle h) {
    while (h != 0) {
        const ElementRecord* r = doc.Record(h);
        if (r->next != 0) return r->next;
        h = r->parent;
    }
    return 0;
}

static Handle NextInDocumentOrder(const CXmlDocument& doc, Handle h) {
    const ElementRecord* r = doc.Record(h);
    if (r->firstChild != 0) return r->firstChild;
    return NextOutside(doc, h);
}

Handle CXmlDocument::FindElementAfter(Handle parent, Handle after, const char16_t* path) const {
    if (!IsLive(parent) || !IsLive(after)) return 0;
    // Any element: the next sibling, the walk's common step.
    if (path == nullptr || path[0] == 0)
        return after != 0 ? Rec(after).next : Rec(parent).firstChild;
    const char16_t* x = text_.c_str();
    // A plain name, the usual look-up: compared in place at each sibling's tag, where it has to
    // be followed by the end of the tag's first word.
    if (const int32_t n = PlainNameLength(path); n > 0 && !(flags_ & DOC_IGNORE_CASE)) {
        for (Handle h = after != 0 ? Rec(after).next : Rec(parent).firstChild; h != 0;
             h = Rec(h).next) {
            const char16_t* tag = x + Rec(h).start + 1;
            if (detail::IsSpace(tag[0])) {  // the name comes after blanks: the general match
                TagScanner s;
                s.text = x;
                s.position = Rec(h).start + 1;
                NextWord(s);
                if (NameMatches(s, path)) return h;
                continue;
            }
            int32_t i = 0;
            while (i < n && tag[i] == path[i])  // stops at the text's terminating 0 too
                ++i;
            if (i == n && detail::Is(tag[n], detail::kWordStop)) return h;
        }
        return 0;
    }
    bool descendant = false;
    Handle cand;
    int32_t pi = 0;
    if (path != nullptr && path[0] == u'/' && path[1] == u'/') {
        descendant = true;
        cand = Rec(after).firstChild != 0 ? Rec(after).firstChild : NextOutside(*this, after);
        pi = 2;
    } else if (path != nullptr && path[0] == u'/') {
        cand = Rec(0).firstChild;
        pi = 1;
    } else {
        cand = after != 0 ? Rec(after).next : Rec(parent).firstChild;
    }
    if (path == nullptr || path[pi] == 0) return cand;

    // The length of the first word of h's tag when it matches the step, else -1. Compared in
    // place where the tag starts with its name; the general word match otherwise.
    const bool inPlace = (flags_ & DOC_IGNORE_CASE) == 0;
    const char16_t* measured = nullptr;  // the step whose name length is known, once per step
    int32_t measuredLength = 0;
    auto matchLength = [&](Handle h, const char16_t* segment) -> int32_t {
        if (segment[0] == u'*') return 1;
        const char16_t* tag = x + Rec(h).start + 1;
        if (inPlace && !detail::IsSpace(tag[0])) {
            if (segment != measured) {
                measured = segment;
                measuredLength = StepNameLength(segment);
            }
            if (const int32_t n = measuredLength; n > 0) {
                int32_t i = 0;
                while (i < n && tag[i] == segment[i])
                    ++i;
                if (i < n) return -1;
                if (detail::Is(tag[n], detail::kWordStop)) return n;
                // A word that runs on past the name can still match a step such as "a[b".
            }
        }
        TagScanner s;
        s.text = x;
        s.flags = flags_;
        s.position = Rec(h).start + 1;
        NextWord(s);
        return NameMatches(s, segment) ? s.nameEnd - s.nameStart + 1 : -1;
    };
    auto tagMatches = [&](Handle h, const char16_t* segment) {
        return matchLength(h, segment) >= 0;
    };

    int32_t segStart = pi;
    while (cand != 0) {
        const char16_t* segment = path + segStart;
        const int32_t matched = matchLength(cand, segment);
        bool ok = matched >= 0;
        pi = segStart;
        if (ok) {
            pi += matched;
            if (path[pi] == u'[') {
                ++pi;
                int32_t close = pi;
                {
                    char16_t quote = 0;
                    while (path[close] != 0 && (quote != 0 || path[close] != u']')) {
                        if (quote != 0 && path[close] == quote)
                            quote = 0;
                        else if (quote == 0 && (path[close] == u'\'' || path[close] == u'"') &&
                                 close > pi && path[close - 1] == u'=')
                            quote = path[close];
                        ++close;
                    }
                }
                if (path[pi] >= u'1' && path[pi] <= u'9') {
                    int64_t n = 0;
                    while (path[pi] >= u'0' && path[pi] <= u'9') {
                        if (n < 0x7FFFFFFF) n = n * 10 + (path[pi] - u'0');
                        ++pi;
                    }
                    for (int64_t seen = 1; seen < n;) {
                        cand = Rec(cand).next;
                        if (cand == 0) return 0;
                        if (tagMatches(cand, segment)) ++seen;
                    }
                } else if (path[pi] == u'@') {
                    const char16_t* attr = path + pi + 1;
                    TagScanner s;
                    s.text = x;
                    s.flags = flags_;
                    s.position = Rec(cand).start + 1;
                    ok = FindAttribute(s, attr, -1);
                    int32_t q = pi + 1;
                    while (q < close && path[q] != u'=')
                        ++q;
                    if (ok && q < close) {
                        // Compare decoded values: [@a=v], [@a='v'], [@a="v"].
                        int32_t v = q + 1;
                        int32_t vEnd = close;
                        if (path[v] == u'\'' || path[v] == u'"') {
                            char16_t quote = path[v++];
                            vEnd = v;
                            while (vEnd < close && path[vEnd] != quote)
                                ++vEnd;
                        }
                        std::u16string wanted = Unescape(path + v, vEnd - v);
                        std::u16string have =
                            Unescape(x + s.nameStart, std::max(0, s.nameEnd - s.nameStart + 1));
                        ok = have == wanted;
                    }
                } else {
                    ok = false;
                    for (Handle c = Rec(cand).firstChild; c != 0 && !ok; c = Rec(c).next)
                        ok = tagMatches(c, path + pi);
                }
                pi = path[close] == u']' ? close + 1 : close;
            }
        }
        if (ok) {
            if (path[pi] != u'/') return cand;
            if (descendant) return 0;
            ++pi;
            cand = Rec(cand).firstChild;
            if (path[pi] == 0) return cand;
            segStart = pi;
            continue;
        }
        cand = descendant ? NextInDocumentOrder(*this, cand) : Rec(cand).next;
    }
    return 0;
}

Handle CXmlDocument::FindPrevSibling(Handle parent, Handle after, const char16_t* name) const {
    if (!IsLive(parent) || !IsLive(after)) return 0;
    Handle h;
    if (after != 0) {
        h = (Rec(after).flags & ELEM_FIRST_CHILD) ? 0 : Rec(after).prev;
    } else {
        Handle first = Rec(parent).firstChild;
        h = first != 0 ? Rec(first).prev : 0;
    }
    if (name == nullptr || name[0] == 0) return h;
    TagScanner s;
    s.text = text_.c_str();
    s.flags = flags_;
    while (h != 0) {
        s.position = Rec(h).start + 1;
        NextWord(s);
        if (NameMatches(s, name)) return h;
        const ElementRecord& r = Rec(h);
        if ((r.flags & ELEM_FIRST_CHILD) || Rec(r.parent).firstChild == h) return 0;
        h = r.prev;
    }
    return 0;
}

bool CXmlDocument::FindElement(const char16_t* path) {
    if (capacity_ == 0) return false;
    if (path == nullptr || path[0] == 0) {
        // Any element: the next sibling, taken here (positions hold live handles).
        const Handle h = main_ != 0 ? Rec(main_).next : Rec(parent_).firstChild;
        if (h == 0) return false;
        Place(Rec(h).parent, h, 0);
        return true;
    }
    Handle h = FindElementAfter(parent_, main_, path);
    if (h == 0) return false;
    Place(Rec(h).parent, h, 0);
    return true;
}

bool CXmlDocument::FindChildElement(const char16_t* path) {
    if (capacity_ == 0) return false;
    if (main_ == 0) FindElement(nullptr);
    if (main_ == 0) return false;  // an empty level has no children to search
    if (path == nullptr || path[0] == 0) {
        // Any element: FindElementAfter's first step, taken here; main stays.
        const Handle h = child_ != 0 ? Rec(child_).next : Rec(main_).firstChild;
        if (h == 0) return false;
        Place(Rec(main_).parent, main_, h);
        return true;
    }
    const Handle h = FindElementAfter(main_, child_, path);
    if (h == 0) return false;
    const Handle parent = Rec(h).parent;
    Place(Rec(parent).parent, parent, h);
    return true;
}

// Positions hold live handles (SetPosition, Place and every edit keep them so).
bool CXmlDocument::EnterElement() {
    if (main_ == 0 || nodeType_ != NODE_ELEMENT) return false;
    Place(main_, child_, 0);
    return true;
}

bool CXmlDocument::LeaveElement() {
    if (parent_ == 0) return false;
    Place(Rec(parent_).parent, parent_, main_);
    return true;
}

bool CXmlDocument::FindPrevElement(const char16_t* name) {
    if (capacity_ == 0) return false;
    Handle h = FindPrevSibling(parent_, main_, name);
    if (h == 0) return false;
    SetPosition(Rec(h).parent, h, 0);
    return true;
}

bool CXmlDocument::FindPrevChildElement(const char16_t* name) {
    if (capacity_ == 0 || main_ == 0) return false;
    Handle h = FindPrevSibling(main_, child_, name);
    if (h == 0) return false;
    Handle parent = Rec(h).parent;
    SetPosition(Rec(parent).parent, parent, h);
    return true;
}

int32_t CXmlDocument::NextNode(int32_t mask) {
    if (capacity_ == 0) return 0;
    int32_t start;
    if (nodeLength_ != 0) {
        start = nodeOffset_ + nodeLength_;
    } else if (main_ != 0) {
        start = Rec(main_).start + Rec(main_).length;
    } else if (parent_ != 0) {
        if (Rec(parent_).ContentLength() <= 0) return 0;
        start = Rec(parent_).ContentStart();
    } else {
        start = 0;
    }
    int32_t parentEnd = -1;
    if (parent_ != 0)
        parentEnd = Rec(parent_).start + Rec(parent_).length - Rec(parent_).EndTagLength();

    TagScanner s;
    s.text = text_.c_str();
    s.flags = flags_;
    s.position = std::min(start, static_cast<int32_t>(text_.size()));
    NodeToken token;
    Handle ref = main_;
    const bool elements = mask == 0 || (mask & NODE_ELEMENT) != 0;
    const bool skipBlanks = mask != 0 && !(mask & NODE_WHITESPACE);
    for (;;) {
        const Handle next = ref != 0 ? Rec(ref).next : Rec(parent_).firstChild;
        // Blanks up to markup are one whitespace node: when those are not asked for, the markup
        // comes next. They end at the next element or the parent's end tag at the latest.
        if (skipBlanks) {
            int32_t bound = next != 0 ? Rec(next).start : INT32_MAX;
            if (parentEnd >= 0) bound = std::min(bound, parentEnd);
            int32_t at = s.position;
            while (at < bound && detail::IsSpace(s.text[at]))
                ++at;
            if (at == bound || s.text[at] == u'<') s.position = at;
        }
        // At the next indexed element, that element is the node whatever its tag holds: taken
        // without reading the tag.
        if (elements && next != 0 && s.position == Rec(next).start) {
            Place(parent_, next, 0);  // links of live records
            return NODE_ELEMENT;
        }
        int32_t type = NextToken(s, token);
        int32_t node;
        if (type == TOKEN_END_OF_TEXT) return 0;
        const Handle el = ref != 0 ? Rec(ref).next : Rec(parent_).firstChild;
        // Where this level's elements and the parent's end tag are, the index says. In text that
        // edits wrote, a token can run over them (an unterminated instruction before an element):
        // the element comes first, and a node ends where it or the parent's end tag begins, so
        // that removing or rewriting the node never touches indexed markup.
        if (type != NODE_ELEMENT && el != 0 && token.start >= Rec(el).start) type = NODE_ELEMENT;
        int32_t end = token.start + token.length;
        if (type != NODE_ELEMENT) {
            if (el != 0 && end > Rec(el).start) end = Rec(el).start;
            if (parentEnd >= 0 && end > parentEnd) {
                if (token.start >= parentEnd) return 0;
                end = parentEnd;
            }
            s.position = end;
        }
        if (type == TOKEN_END_TAG) {
            if (parent_ != 0 && token.start == parentEnd) return 0;
            node = NODE_LONE_END_TAG;
        } else if (type == TOKEN_ERROR) {
            node = NODE_ERROR;
        } else if (type == NODE_ELEMENT) {
            if (el == 0) return 0;
            if (mask == 0 || (mask & NODE_ELEMENT)) {
                Place(parent_, el, 0);
                return NODE_ELEMENT;
            }
            int32_t past = Rec(el).start + Rec(el).length;
            s.position = std::min(std::max(past, token.start + token.length),
                                  static_cast<int32_t>(text_.size()));
            ref = el;
            continue;
        } else {
            node = type;
        }
        if (mask != 0 && !(mask & node)) continue;
        child_ = 0;
        main_ = ref;
        nodeOffset_ = token.start;
        nodeLength_ = end - token.start;
        nodeType_ = node;
        return node;
    }
}

// --- Reads
// ----------------------------------------------------------------------------------------

std::u16string_view CXmlDocument::TagNameView(Handle h) const {
    if (h == 0 || !IsLive(h)) return {};
    const char16_t* x = text_.c_str();
    const int32_t p = Rec(h).start + 1;
    // A name right after the '<' (what the parser and the edits write), else the general word.
    if (!detail::Is(x[p], detail::kWordStop)) {
        int32_t q = p + 1;
        while (!detail::Is(x[q], detail::kWordStop))
            ++q;
        return {x + p, static_cast<size_t>(q - p)};
    }
    TagScanner s;
    s.text = x;
    s.position = p;
    NextWord(s);
    return detail::TokenView(s);
}

std::u16string_view CXmlDocument::GetNameView() const {
    if (nodeLength_ != 0) {
        TagScanner s;
        s.text = text_.c_str();
        // Past "<?", "</" or "<!"; a declaration written from shorter data may not have them, and
        // the scan must not start beyond the node (at the end of the text: beyond the text).
        s.position = nodeOffset_ + std::min<int32_t>(2, nodeLength_);
        switch (nodeType_) {
            case NODE_TEXT:
            case NODE_WHITESPACE:
                return u"#text";
            case NODE_CDATA:
                return u"#cdata-section";
            case NODE_COMMENT:
                return u"#comment";
            case NODE_PI:
            case NODE_LONE_END_TAG:
                NextWord(s);
                return detail::TokenView(s);
            case NODE_DOCTYPE:
                NextWord(s);
                NextWord(s);
                return detail::TokenView(s);
            default:
                return {};
        }
    }
    return TagNameView(main_);
}

std::u16string CXmlDocument::ElementText(Handle h) const {
    std::u16string value;
    AppendElementText(h, value);
    return value;
}

void CXmlDocument::AppendElementText(Handle h, std::u16string& value) const {
    if (h == 0 || !IsLive(h)) return;
    const ElementRecord& r = Rec(h);
    if (r.firstChild != 0) return;
    int32_t begin = r.ContentStart();
    int32_t length = r.ContentLength();
    if (length <= 0) return;
    const char16_t* x = text_.c_str();
    int32_t end = begin + length;
    // Text without markup, the common case: one search for both '<' and '&'.
    const char16_t* special = detail::FindEither(x + begin, x + end, u'<', u'&');
    if (special == x + end) {
        value.append(x + begin, static_cast<size_t>(length));
        return;
    }
    if (*special == u'&' && detail::FindEither(special, x + end, u'<', u'<') == x + end) {
        detail::AppendUnescaped(value, x + begin, length);
        return;
    }
    TagScanner s;
    s.text = x;
    s.flags = flags_;
    s.position = begin;
    NodeToken token;
    while (s.position < end) {
        int32_t type = NextToken(s, token);
        if (type == TOKEN_END_OF_TEXT) break;
        int32_t tokenEnd = std::min(token.start + token.length, end);
        if (type == NODE_TEXT) {
            detail::AppendUnescaped(value, x + token.start, tokenEnd - token.start);
        } else if (type == NODE_CDATA) {
            int32_t n = std::min(token.length - 3, tokenEnd - token.start) - 9;
            if (n > 0) value.append(x + token.start + 9, static_cast<size_t>(n));
        }
    }
}

bool CXmlDocument::ReadElementText(std::u16string& value) const {
    value.clear();
    if (nodeLength_ != 0) {
        if (nodeType_ == NODE_TEXT)
            detail::AppendUnescaped(value, text_.c_str() + nodeOffset_, nodeLength_);
        else
            value = NodeValue();
        return true;
    }
    AppendElementText(main_, value);
    return main_ != 0;
}

bool CXmlDocument::ReadChildText(std::u16string& value) const {
    value.clear();
    AppendElementText(child_, value);
    return child_ != 0;
}

std::u16string CXmlDocument::NodeValue() const {
    const char16_t* x = text_.c_str();
    switch (nodeType_) {
        case NODE_TEXT:
            return Unescape(x + nodeOffset_, nodeLength_);
        case NODE_CDATA:
            return Inner(text_, nodeOffset_, nodeLength_, 9, 3);
        case NODE_PI:
            return Inner(text_, nodeOffset_, nodeLength_, 2, 2);
        case NODE_COMMENT:
            return Inner(text_, nodeOffset_, nodeLength_, 4, 3);
        case NODE_LONE_END_TAG:
            return Inner(text_, nodeOffset_, nodeLength_, 2, 1);
        default:
            return Inner(text_, nodeOffset_, nodeLength_, 0, 0);
    }
}

std::u16string CXmlDocument::GetElementText() const {
    if (nodeLength_ != 0) return NodeValue();
    return ElementText(main_);
}

std::u16string CXmlDocument::GetInnerMarkup() const {
    if (main_ == 0) return {};
    const ElementRecord& r = Rec(main_);
    if (r.ContentLength() <= 0) return {};
    return text_.substr(static_cast<size_t>(r.ContentStart()),
                        static_cast<size_t>(r.ContentLength()));
}

std::u16string CXmlDocument::Markup(Handle h) const {
    if (h == 0 || !IsLive(h)) return {};
    const ElementRecord& r = Rec(h);
    const int32_t end = detail::OverSpaceToMarkup(text_.c_str(), r.start + r.length);
    return text_.substr(static_cast<size_t>(r.start), static_cast<size_t>(end - r.start));
}

bool CXmlDocument::AttributeScanner(Handle h, TagScanner& s) const {
    s.text = text_.c_str();
    s.flags = flags_;
    s.limit = static_cast<int32_t>(text_.size());
    if (h != 0 && h == main_ && nodeLength_ != 0 && nodeType_ == NODE_PI) {
        s.position = nodeOffset_ + 2;
        return true;
    }
    if (h != 0 && nodeType_ == NODE_ELEMENT && IsLive(h)) {
        s.position = Rec(h).start + 1;
        return true;
    }
    if (h == 0 && main_ == 0 && nodeLength_ != 0 && nodeType_ == NODE_PI) {
        // An XML declaration before the first element.
        s.position = nodeOffset_ + 2;
        return true;
    }
    return false;
}

bool CXmlDocument::FindAttributeOf(Handle h, const char16_t* name, TagScanner& s) const {
    return name != nullptr && AttributeScanner(h, s) && FindAttribute(s, name, -1);
}

namespace {

std::u16string FoundValue(const TagScanner& s) {
    return Unescape(s.text + s.nameStart, std::max(0, s.nameEnd - s.nameStart + 1));
}

bool ReadFoundValue(const TagScanner& s, bool found, std::u16string& value) {
    if (found)
        detail::AssignUnescaped(value, s.text + s.nameStart,
                                std::max(0, s.nameEnd - s.nameStart + 1));
    else
        value.clear();
    return found;
}

}  // namespace

std::u16string CXmlDocument::GetAttribute(const char16_t* name) const {
    TagScanner s;
    return FindAttributeOf(main_, name, s) ? FoundValue(s) : std::u16string();
}

std::u16string CXmlDocument::GetChildAttribute(const char16_t* name) const {
    TagScanner s;
    return FindAttributeOf(child_, name, s) ? FoundValue(s) : std::u16string();
}

bool CXmlDocument::ReadAttribute(const char16_t* name, std::u16string& value) const {
    TagScanner s;
    return ReadFoundValue(s, FindAttributeOf(main_, name, s), value);
}

bool CXmlDocument::ReadChildAttribute(const char16_t* name, std::u16string& value) const {
    TagScanner s;
    return ReadFoundValue(s, FindAttributeOf(child_, name, s), value);
}

bool CXmlDocument::FindAttributeValue(Handle h, const char16_t* name,
                                      std::u16string_view& raw) const {
    TagScanner s;
    if (!FindAttributeOf(h, name, s)) {
        raw = {};
        return false;
    }
    raw = std::u16string_view(s.text + s.nameStart,
                              static_cast<size_t>(std::max(0, s.nameEnd - s.nameStart + 1)));
    return true;
}

std::u16string CXmlDocument::GetAttributeName(int32_t n) const {
    TagScanner s;
    if (n < 0 || !AttributeScanner(main_, s) || !FindAttribute(s, nullptr, n)) return {};
    return TokenText(s);
}

std::u16string CXmlDocument::FindElementText(const char16_t* path) {
    if (!FindElement(path)) return {};
    return GetElementText();
}

bool CXmlDocument::SameName(Handle a, Handle b) const {
    TagScanner sa, sb;
    sa.text = sb.text = text_.c_str();
    sa.position = Rec(a).start + 1;
    sb.position = Rec(b).start + 1;
    NextWord(sa);
    NextWord(sb);
    int32_t la = sa.nameEnd - sa.nameStart + 1, lb = sb.nameEnd - sb.nameStart + 1;
    return la == lb && detail::WordMatchesName(sa.text + sa.nameStart, la, sb.text + sb.nameStart,
                                               lb, (flags_ & DOC_IGNORE_CASE) != 0);
}

std::u16string CXmlDocument::ElementPath(Handle h) const {
    if (h == 0 || !IsLive(h)) return {};
    std::vector<std::u16string> parts;
    for (; h != 0; h = Rec(h).parent) {
        std::u16string part(1, u'/');
        part += GetTagName(h);
        int32_t index = 1;
        for (Handle c = Rec(Rec(h).parent).firstChild; c != 0 && c != h; c = Rec(c).next)
            if (SameName(c, h)) ++index;
        if (index > 1) {
            part += u'[';
            detail::AppendDecimal(part, index);
            part += u']';
        }
        parts.push_back(std::move(part));
    }
    std::u16string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        path += *it;
    return path;
}

bool CXmlDocument::NodeRange(int32_t& offset, int32_t& length, int32_t* innerOffset,
                             int32_t* innerLength) const {
    int32_t io, il;
    if (nodeLength_ != 0) {
        offset = nodeOffset_;
        length = nodeLength_;
        int32_t skip = 0, trim = 0;
        switch (nodeType_) {
            case NODE_COMMENT:
                skip = 4, trim = 3;
                break;
            case NODE_PI:
                skip = 2, trim = 2;
                break;
            case NODE_CDATA:
                skip = 9, trim = 3;
                break;
            case NODE_LONE_END_TAG:
                skip = 2, trim = 1;
                break;
            default:
                break;
        }
        // "<![C]]>" is a CDATA section shorter than its usual opening: clamp into the node.
        io = offset + std::min(skip, std::max(0, length - trim));
        il = std::max(0, length - skip - trim);
    } else if (main_ != 0) {
        const ElementRecord& r = Rec(main_);
        offset = r.start;
        length = r.length;
        io = r.ContentStart();
        il = std::max(0, r.ContentLength());
        if (r.StartTagLength() == r.length) io = r.start;
    } else {
        return false;
    }
    if (innerOffset != nullptr) *innerOffset = io;
    if (innerLength != nullptr) *innerLength = il;
    return true;
}

bool CXmlDocument::AttributeRange(const char16_t* name, int32_t& nameOffset, int32_t& length,
                                  int32_t* valueOffset, int32_t* valueLength) const {
    TagScanner s;
    if (name == nullptr || !AttributeScanner(main_, s) || !FindAttribute(s, name, -1)) return false;
    int32_t valueEnd =
        s.nameEnd + 1 + ((s.flags & SCAN_QUOTED) && s.text[s.nameEnd + 1] != 0 ? 1 : 0);
    nameOffset = s.attributeStart;
    length = valueEnd - s.attributeStart;
    if (valueOffset != nullptr) *valueOffset = s.nameStart;
    if (valueLength != nullptr) *valueLength = std::max(0, s.nameEnd - s.nameStart + 1);
    return true;
}

}  // namespace xml
