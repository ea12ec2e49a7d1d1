// CXmlDocument: one XML document held as a single UTF-16 text plus an index of its elements.
//
// Only elements get index records; attributes, text, comments and the like stay in the text and are
// found by scanning it when asked for. All offsets are UTF-16 code-unit indexes into the text.
// Handles are plain integers (segment << 16 | slot); handle 0 is the document record and also
// means "none" in every link and position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export.h"

namespace xml {

using Handle = int32_t;

// Document flags.
inline constexpr uint32_t DOC_UTF16 = 1;        // read / written as UTF-16LE with byte-order mark
inline constexpr uint32_t DOC_MODIFIED = 2;     // the text was changed by an edit
inline constexpr uint32_t DOC_UTF8_BOM = 4;     // read / written as UTF-8 with byte-order mark
inline constexpr uint32_t DOC_IGNORE_CASE = 8;  // names and path segments compare case-blind

// Element flags (the low 16 bits hold the nesting level).
inline constexpr uint32_t ELEM_LEVEL_MASK = 0xFFFF;
inline constexpr uint32_t ELEM_DELETED = 0x20000;       // on the free list (flags exactly this)
inline constexpr uint32_t ELEM_FIRST_CHILD = 0x80000;   // first child of its parent
inline constexpr uint32_t ELEM_UNENDED = 0x100000;      // has no end tag
inline constexpr uint32_t ELEM_BAD_CONTENT = 0x200000;  // content holds ill-formed markup
inline constexpr uint32_t ELEM_ILL_FORMED = 0x800000;   // a parse under this record met an error

// Node type codes: single bits, so that a mask can select several.
inline constexpr int32_t NODE_ELEMENT = 1;
inline constexpr int32_t NODE_TEXT = 2;
inline constexpr int32_t NODE_WHITESPACE = 4;
inline constexpr int32_t NODE_CDATA = 8;
inline constexpr int32_t NODE_PI = 16;
inline constexpr int32_t NODE_COMMENT = 32;
inline constexpr int32_t NODE_DOCTYPE = 64;
inline constexpr int32_t NODE_LONE_END_TAG = 128;
inline constexpr int32_t NODE_ERROR = 0x8000;

// Token types beyond the node type codes.
inline constexpr int32_t TOKEN_END_OF_TEXT = -2;
inline constexpr int32_t TOKEN_ERROR = -1;
inline constexpr int32_t TOKEN_END_TAG = 0;
inline constexpr uint32_t TOKEN_EMPTY_ELEMENT = 0x10000;  // start tag closed by "/>"

inline constexpr uint32_t SCAN_QUOTED = 0x8000;  // FindAttribute found a quoted value

// Limits of the packed tag-length word. Longer tags are rejected by the tokenizer.
inline constexpr int32_t MAX_START_TAG_LENGTH = (1 << 20) - 1;
inline constexpr int32_t MAX_END_TAG_LENGTH = 511;
inline constexpr int32_t SEGMENT_RECORDS = 65536;

// One index record: 32 bytes, integer links.
struct ElementRecord {
    int32_t start;        // offset of the '<' of the start tag
    int32_t length;       // through the end tag; start-tag length when there is none
    uint32_t tagLengths;  // start-tag length in the low bits, end-tag length in bits 22..31
    uint32_t flags;       // level (low 16 bits) and ELEM_* bits
    Handle parent;
    Handle firstChild;
    Handle next;  // next sibling; next free record on the free list
    Handle prev;  // previous sibling; the first child's prev names the last child

    int32_t StartTagLength() const { return static_cast<int32_t>(tagLengths & 0x2FFFFF); }
    int32_t EndTagLength() const { return static_cast<int32_t>(tagLengths) >> 22; }
    void SetStartTagLength(int32_t n) {
        tagLengths = (tagLengths & ~0x3FFFFFu) | (static_cast<uint32_t>(n) & 0xFFFFF);
    }
    void SetEndTagLength(int32_t n) {
        tagLengths = (tagLengths & 0x3FFFFFu) | (static_cast<uint32_t>(n) << 22);
    }
    int32_t ContentStart() const { return start + StartTagLength(); }
    int32_t ContentLength() const { return length - EndTagLength() - StartTagLength(); }
    uint32_t Level() const { return flags & ELEM_LEVEL_MASK; }
};
static_assert(sizeof(ElementRecord) == 32);

// Scan state; callers hold it as a local value. The text must be terminated by a 0 code unit.
struct TagScanner {
    int32_t nameStart = 0;  // first character of the last word, name or value found
    int32_t nameEnd = -1;   // its last character (nameEnd < nameStart: empty)
    int32_t position = 0;   // where the next scan starts
    const char16_t* text = nullptr;
    uint32_t flags = 0;          // document flags, plus SCAN_QUOTED from FindAttribute
    int32_t attributeStart = 0;  // FindAttribute: offset of the attribute's name
    int32_t attributeSkip = 0;   // FindAttribute: where the whitespace before that name begins
    int32_t limit = 0;  // the text's length when known: scans may then read ahead in blocks
};

// One token of NextToken.
struct NodeToken {
    int32_t type = 0;
    int32_t start = 0;
    int32_t length = 0;
    uint32_t flags = 0;      // TOKEN_EMPTY_ELEMENT
    int32_t nameStart = 0;   // start tag, processing instruction: the name's offset ...
    int32_t nameLength = 0;  // ... and length (the name is not copied)
    std::u16string text;     // rejected token: its message
};

// Scanner primitives (scanner.cpp).
// True unless it stopped at the 0.
inline bool SkipWhitespace(const char16_t* text, int32_t& offset) {
    for (;;) {
        char16_t c = text[offset];
        if (c > u' ') return true;  // the usual answer, in one comparison
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return c != 0;
        ++offset;
    }
}
VANTREL_XML_API bool NextWord(TagScanner& scanner);  // false at the end of the text
VANTREL_XML_API bool NameMatches(const TagScanner& scanner, const char16_t* name);
VANTREL_XML_API std::u16string TokenText(const TagScanner& scanner);
// Decodes entity and character references; length -1 means up to the terminating 0.
VANTREL_XML_API std::u16string Unescape(const char16_t* text, int32_t length);
// Scanner positioned just after the '<' of a start tag (or "<?"); name or index selects.
VANTREL_XML_API bool FindAttribute(TagScanner& scanner, const char16_t* name, int32_t index);

// Tokenizer (tokenizer.cpp): reads one token at the scanner's position and advances past it.
VANTREL_XML_API int32_t NextToken(TagScanner& scanner, NodeToken& token);

// Encodings (encoding.cpp). Invalid sequences become '?'.
// Null destination: number of UTF-16 units; else decodes and returns the bytes consumed.
VANTREL_XML_API int32_t Utf8ToUtf16(char16_t* destination, const uint8_t* bytes, int32_t count);
// One piece of a longer UTF-8 input: decodes what it can into destination (room for `count`
// units), leaving a sequence the piece's end cuts off for the next piece unless `last`. Answers
// the units written; `consumed` the bytes used, `ended` whether a zero byte ended the text.
VANTREL_XML_API int32_t Utf8PieceToUtf16(char16_t* destination, const uint8_t* bytes, int32_t count,
                                         bool last, int32_t& consumed, bool& ended);
// Null destination: number of bytes; else encodes at most capacity bytes, returns bytes written.
VANTREL_XML_API int32_t Utf16ToUtf8(uint8_t* destination, const char16_t* text, int32_t length,
                                    int32_t capacity);
VANTREL_XML_API std::u16string Utf8ToU16(const std::string& bytes);
VANTREL_XML_API std::string U16ToUtf8(const std::u16string& text);

// Files (file_io.cpp). The summary and the flags are optional.
VANTREL_XML_API bool ReadTextFile(const char16_t* path, std::u16string& text,
                                  std::u16string* summary, uint32_t* flags);
VANTREL_XML_API bool WriteTextFile(const char16_t* path, const std::u16string& text,
                                   std::u16string* summary, const uint32_t* flags);
VANTREL_XML_API std::u16string ErrnoText();  // the C library's message for errno, first line only
// The encoding value of a leading XML declaration, or empty.
VANTREL_XML_API std::u16string DeclaredEncoding(const char16_t* text);

// --- Writing: flags, the insertion request and the value encoders (escape.cpp) ----------------
// Write flags of the editing operations; the escaping bits are passed on to Escape.
inline constexpr uint32_t WRITE_CDATA = 1;                 // value written as CDATA section(s)
inline constexpr uint32_t WRITE_NO_BREAKS = 2;             // no "\r\n" before or after the new node
inline constexpr uint32_t WRITE_SPACED_EMPTY = 4;          // "<name />" instead of "<name/>"
inline constexpr uint32_t WRITE_KEEP_REFS = 8;             // Escape keeps existing references
inline constexpr uint32_t WRITE_NO_END_TAG = 0x10;         // start tag only, ELEM_UNENDED
inline constexpr uint32_t WRITE_ESCAPE_QUOTES = 0x100;     // Escape also replaces ' and "
inline constexpr uint32_t WRITE_REPLACE_CONTENT = 0x1000;  // replaces the parent's whole content
inline constexpr uint32_t WRITE_BEFORE = 0x2000;           // before the reference, not after it
inline constexpr uint32_t WRITE_CHILD = 0x4000;            // parent = main, reference = child

// What an edit inserts, handed to CXmlDocument::InsertNew.
struct InsertRequest {
    int32_t nodeType = 0;
    int32_t offset = 0;  // in: current non-element node used as reference; out: new node's offset
    int32_t length = 0;  // in: that node's length (0: an element); out: new node's own length
    uint32_t flags = 0;
    std::u16string_view text;  // in: the new node's markup, kept alive by the caller
    int32_t inserted = 0;      // out: units actually inserted (markup, line breaks, end tag)
};

// Replaces < & > (and with WRITE_ESCAPE_QUOTES ' and ") by entities; WRITE_KEEP_REFS keeps
// references already in the text.
VANTREL_XML_API std::u16string Escape(std::u16string_view text, uint32_t flags);
// One or more adjacent CDATA sections whose contents give the text back ("]]>" is split).
VANTREL_XML_API std::u16string WrapCdata(std::u16string_view text);
// Base64 in lines of 64 characters separated by "\r\n", starting with "\r\n".
VANTREL_XML_API std::u16string ToBase64(const uint8_t* bytes, int32_t count);
// Capacity 0: an upper bound of the decoded size. Otherwise the bytes written, or 0 when they
// would not fit; nothing is ever written past capacity.
VANTREL_XML_API int32_t FromBase64(std::u16string_view text, uint8_t* buffer, int32_t capacity);
// The markup of a node of that type made from data; false for a lone end tag and for data that
// would end the node early (CDATA holding "]]>", an instruction holding "?>", a comment holding
// "-->", either beginning with '>').
VANTREL_XML_API bool NodeText(std::u16string& out, int32_t type, std::u16string_view data);
// Whether a name can be written into markup as it is: not empty, no whitespace and none of
// <>/=&'"!?\[]; an element name also starts with a character that may follow '<'.
VANTREL_XML_API bool IsWritableName(const char16_t* name, bool element);
// The same test; the name's length when it passes, else -1.
VANTREL_XML_API int32_t WritableNameLength(const char16_t* name, bool element);

class VANTREL_XML_API CXmlDocument {
public:
    // Both parse the (empty) text at once, as SetDocumentText does.
    CXmlDocument();
    explicit CXmlDocument(const char16_t* text);
    explicit CXmlDocument(const std::u16string& text);
    explicit CXmlDocument(std::u16string&& text);  // takes the text over instead of copying it
    CXmlDocument(const CXmlDocument& other);
    CXmlDocument& operator=(const CXmlDocument& other);
    ~CXmlDocument();

    // --- Text and parsing ----------------------------------------------------------------------
    // Replaces the text (null = empty), empties the result text, parses; the well-formed result.
    bool SetDocumentText(const char16_t* text);
    bool SetDocumentText(const std::u16string& text);
    bool SetDocumentText(std::u16string&& text);  // takes the text over; the argument is left empty
    bool Parse();                                 // rebuilds the index; returns CheckWellFormed
    const std::u16string& GetDocumentText() const { return text_; }
    const std::u16string& GetResultText() const { return result_; }
    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    // Indexes the elements from the scanner's position as descendants of parent; returns the
    // first top-level element created (0 if none). The first message goes to the result text.
    Handle BuildElements(Handle parent, TagScanner& scanner);

    // --- Index ----------------------------------------------------------------------------------
    bool CheckWellFormed() const;  // false before a parse, after an error, or without one root
    int32_t ElementCount() const;  // 0 before a parse
    bool Reserve(int32_t n);       // n = 0: used count + used count / 2
    Handle AllocRecord();          // free list first; fields are not cleared
    Handle FreeRecord(Handle h);   // returns h's former next sibling
    Handle FreeSubtree(Handle h);  // post-order; returns h's former next sibling
    void LinkElement(Handle parent, Handle after, Handle h);  // after = 0: as first child
    Handle UnlinkElement(Handle h);  // frees the subtree; returns the previous sibling or 0
    // The record of h, or null for a handle that was never handed out.
    const ElementRecord* Record(Handle h) const;
    ElementRecord* Record(Handle h);
    int32_t UsedCount() const { return used_; }
    int32_t IndexCapacity() const { return capacity_; }
    int32_t SegmentTableCapacity() const { return segmentCapacity_; }
    Handle FreeListHead() const { return freeList_; }

    // --- Positions ------------------------------------------------------------------------------
    Handle SetPosition(Handle parent, Handle main, Handle child) {  // returns main
        // A handle that names no live record is stored as 0, so later reads stay in bounds.
        parent_ = IsLive(parent) ? parent : 0;
        main_ = IsLive(main) ? main : 0;
        child_ = IsLive(child) ? child : 0;
        nodeOffset_ = 0;
        nodeLength_ = 0;
        nodeType_ = main_ != 0 ? NODE_ELEMENT : 0;
        return main_;
    }
    void ResetPosition();       // parent, main, child and the current node
    void ResetMainPosition();   // main, child and the current node
    void ResetChildPosition();  // child only
    Handle ParentPosition() const { return parent_; }
    Handle MainPosition() const { return main_; }
    Handle ChildPosition() const { return child_; }
    int32_t CurrentNodeType() const { return nodeType_; }
    int32_t CurrentNodeOffset() const { return nodeOffset_; }
    int32_t CurrentNodeLength() const { return nodeLength_; }

    bool SavePosition(const char16_t* name);     // false for a null name
    bool RestorePosition(const char16_t* name);  // false when the name is unknown
    void PurgeSavedPositions();                  // drops entries naming removed records
    // Slots of a saved-position bucket (0 when it does not exist); for diagnostics and tests.
    int32_t SavedBucketSlots(int32_t bucket) const;

    // --- Navigation (navigation.cpp) ------------------------------------------------------------
    // Next element at the main level matching path (null/empty: any); false keeps the positions.
    bool FindElement(const char16_t* path);
    bool FindChildElement(const char16_t* path);  // child of main (main = first element if 0)
    bool EnterElement();  // parent = main, main = child; needs a main element as current node
    bool LeaveElement();  // main = parent, child = former main; needs a parent
    bool FindPrevElement(const char16_t* name);
    bool FindPrevChildElement(const char16_t* name);
    int32_t NextNode(int32_t mask);  // next node of the level; its type, or 0 (positions kept)
    Handle FindElementAfter(Handle parent, Handle after, const char16_t* path) const;
    Handle FindPrevSibling(Handle parent, Handle after, const char16_t* name) const;

    // --- Reading (navigation.cpp) ---------------------------------------------------------------
    std::u16string GetTagName(Handle h) const { return std::u16string(TagNameView(h)); }
    std::u16string GetName() const { return std::u16string(GetNameView()); }
    std::u16string GetChildName() const { return GetTagName(child_); }
    // The same names without a string: views into the text (or of constant names such as
    // "#text") that stay valid until the next change of the text, by an edit or a parse.
    std::u16string_view TagNameView(Handle h) const;  // empty for 0
    std::u16string_view GetNameView() const;          // current node's name or main's tag name
    std::u16string_view GetChildNameView() const { return TagNameView(child_); }
    std::u16string GetElementText() const;  // of main, or of the current non-element node
    std::u16string GetChildText() const { return ElementText(child_); }
    // The same into a string the caller keeps, its buffer reused: no allocation once it is large
    // enough. False when there is no current element or node (child element), out then empty.
    bool ReadElementText(std::u16string& out) const;
    bool ReadChildText(std::u16string& out) const;
    std::u16string GetInnerMarkup() const;  // raw content of main; empty without content
    std::u16string GetMarkup() const { return Markup(main_); }
    std::u16string GetChildMarkup() const { return Markup(child_); }
    std::u16string GetAttribute(const char16_t* name) const;  // decoded; empty if missing
    std::u16string GetChildAttribute(const char16_t* name) const;
    bool ReadAttribute(const char16_t* name, std::u16string& value) const;
    bool ReadChildAttribute(const char16_t* name, std::u16string& value) const;
    // h's attribute as written, references not decoded: a view into the text that stays valid
    // until the next edit. False, with an empty view, when there is none. h as for SetAttribute.
    bool FindAttributeValue(Handle h, const char16_t* name, std::u16string_view& raw) const;
    std::u16string GetAttributeName(int32_t n) const;  // n-th attribute of main, or empty
    std::u16string FindElementText(const char16_t* path);
    std::u16string ElementPath(Handle h) const;  // e.g. "/r/a[2]"; empty for 0
    bool NodeRange(int32_t& offset, int32_t& length, int32_t* innerOffset = nullptr,
                   int32_t* innerLength = nullptr) const;
    bool AttributeRange(const char16_t* name, int32_t& nameOffset, int32_t& length,
                        int32_t* valueOffset = nullptr, int32_t* valueLength = nullptr) const;

    // --- Files (file_io.cpp) --------------------------------------------------------------------
    bool LoadFile(const char16_t* path);  // false if unreadable; else the parse's result
    bool SaveFile(const char16_t* path);  // written as the document flags say

    // --- Editing (writer.cpp) -------------------------------------------------------------------
    // Every edit is one replacement in the text plus a patch of the index. Edits that would break
    // the markup (unwritable names) or a tag-length limit return false and change nothing.
    void InsertText(int32_t offset, int32_t removeCount, std::u16string_view text);
    // The same with the new text given as pieces, written straight into the text.
    void InsertText(int32_t offset, int32_t removeCount, const std::u16string_view* pieces,
                    int32_t count);
    void ShiftAfter(Handle h, int32_t delta, bool skipChildren);
    void ShiftAfterNode(Handle parent, Handle after, int32_t delta);
    // Inserts request.text below parent next to reference (both updated); the units removed.
    int32_t InsertNew(Handle parent, Handle& reference, InsertRequest& request);
    // New element next to main (WRITE_CHILD: next to child, under main); null value: empty.
    bool AddElement(const char16_t* name, const char16_t* value, uint32_t flags = 0);
    bool AddElement(const char16_t* name, int32_t value, uint32_t flags = 0);
    bool AddNode(int32_t nodeType, const char16_t* data, uint32_t flags = 0);
    // True only when the fragment is one well-formed element; an ill-formed one is still added.
    bool AddMarkup(const char16_t* fragment, uint32_t flags = 0);
    bool ReplaceInnerMarkup(const char16_t* fragment);
    // h = main or child position (or main while a processing instruction is current).
    bool SetAttribute(Handle h, const char16_t* name, const char16_t* value);
    bool SetAttribute(Handle h, const char16_t* name, int32_t value);
    bool RemoveAttribute(Handle h, const char16_t* name);
    // False for an element with child elements.
    bool SetElementText(Handle h, const char16_t* value, uint32_t flags = 0);
    bool SetElementText(Handle h, int32_t value);
    bool SetTextAtPath(const char16_t* path, const char16_t* value, uint32_t flags = 0);
    bool RemoveElement();       // main becomes the previous sibling (or 0)
    bool RemoveChildElement();  // child becomes the previous sibling (or 0)
    bool RemoveCurrentNode();   // the node before the removed one becomes current

private:
    // A record taken for an edit that could not be made (no memory for the text) goes back.
    void GiveBackRecord(Handle h) {
        Rec(h).flags = 0;  // whatever it held, so that FreeRecord takes it
        FreeRecord(h);
    }
    struct SavedEntry {
        std::u16string name;
        Handle handle = 0;
        int32_t flags = 0;  // 1 main, 2 child, 4 in use, 8 last slot
    };
    struct OpenStack;
    struct Builder;  // the tree builder's state (xml/builder.h)

    // The first segment's address does not depend on the handle, so that its load leaves the
    // chain of dependent loads a walk makes: one load per step in most documents, not two.
    ElementRecord& Rec(Handle h) {
        ElementRecord* first = segments_[0];
        return h < SEGMENT_RECORDS ? first[h] : segments_[h >> 16][h & 0xFFFF];
    }
    const ElementRecord& Rec(Handle h) const {
        const ElementRecord* first = segments_[0];
        return h < SEGMENT_RECORDS ? first[h] : segments_[h >> 16][h & 0xFFFF];
    }
    // used_ <= capacity_ always: a handle below used_ has its record.
    bool IsLive(Handle h) const {
        if (h == 0) return capacity_ > 0;
        return h > 0 && h < used_ && Rec(h).flags != ELEM_DELETED;
    }
    // SetPosition for handles read from the links of live records, which are live themselves.
    void Place(Handle parent, Handle main, Handle child) {
        parent_ = parent;
        main_ = main;
        child_ = child;
        nodeOffset_ = 0;
        nodeLength_ = 0;
        nodeType_ = main != 0 ? NODE_ELEMENT : 0;
    }
    void Link(Handle parent, Handle after, Handle h);  // LinkElement without its checks
    void ClearIndex();
    void Swap(CXmlDocument& other) noexcept;
    bool BuildFast(Builder& b);  // false when parses take the exact loop alone
    // Parse of n units at 'from': the text itself, or (copy) a text that text_, emptied with
    // room for it, receives while the parser reads it.
    bool ParseFrom(const char16_t* from, size_t n, bool copy);
    bool SetCopiedText(const char16_t* from, size_t n);
    Handle CloseUnended(const char16_t* text, OpenStack& stack, int32_t count, Handle p,
                        int32_t endStart, int32_t endNameStart, int32_t endNameLength);
    std::u16string ElementText(Handle h) const;
    void AppendElementText(Handle h, std::u16string& out) const;
    std::u16string NodeValue() const;
    std::u16string Markup(Handle h) const;
    bool AttributeScanner(Handle h, TagScanner& scanner) const;
    // Finds h's attribute by name; its value is then at s.nameStart .. s.nameEnd.
    bool FindAttributeOf(Handle h, const char16_t* name, TagScanner& s) const;
    bool SameName(Handle a, Handle b) const;
    // Editing helpers (writer.cpp).
    bool CanCloseTag(Handle p) const;
    bool InsertionPoint(uint32_t flags, Handle& parent, Handle& reference,
                        InsertRequest& req) const;
    int32_t LastTagUnit(Handle h, bool pi) const;
    Handle NewHolder(Handle p);
    void ReserveTextFor(size_t added);
    void ShiftFrom(Handle h, int32_t delta);
    char16_t* OpenGap(int32_t offset, int32_t removeCount, size_t added);
    char16_t* InsertGap(size_t at, size_t added);
    void RemoveElementText(Handle h, bool withSpace);
    void ClearBadContentIfClean(Handle p);
    bool WriteAttribute(Handle h, const char16_t* name, std::u16string_view raw,
                        size_t escapedLength);

    std::u16string text_;
    std::u16string result_;
    Handle parent_ = 0;
    Handle main_ = 0;
    Handle child_ = 0;
    int32_t used_ = 0;
    Handle freeList_ = 0;
    int32_t nodeType_ = 0;
    int32_t nodeOffset_ = 0;
    int32_t nodeLength_ = 0;
    uint32_t flags_ = 0;
    std::unique_ptr<std::vector<SavedEntry>[]> saved_;  // 7 buckets, created on first use
    ElementRecord** segments_ = nullptr;
    int32_t capacity_ = 0;
    int32_t segmentCapacity_ = 0;
};

}  // namespace xml
