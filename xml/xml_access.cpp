// The access layer: forwarding, typed attributes, and the two whole-document searches.
#include <vantrel/xml/xml_access.h>

#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "xml/detail.h"
#include "xml/messages.h"

namespace xml {

namespace {

// Accepts the space and the five control characters from tab through carriage return; any other
// character ends the leading skip in ToInteger.
bool IsBlank(char16_t c) {
    // The C library's iswspace for the characters it can meet here.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Reads leading blanks, an optional sign and a run of decimal digits, and ignores anything after
// the digits. Text with no digits gives 0, and values beyond T's range clamp to its minimum or
// maximum.
template <typename T>
T ToInteger(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Up to as many digits as never overflow (the usual value): plain accumulation.
    constexpr size_t kSafeDigits = std::numeric_limits<T>::digits10;
    size_t end = i;
    // The scan stops one digit past kSafeDigits, so end - i passing kSafeDigits only marks the
    // fast path as unsafe; for int32_t kSafeDigits is 9, and "1234567890" stops with end - i ==
    // 10.
    while (end < text.size() && end - i <= kSafeDigits && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    // No run of digits10 digits can overflow T, so the value is built directly; "-42" builds 42
    // and then negates it to -42.
    if (end - i <= kSafeDigits) {
        T value = 0;
        for (; i < end; ++i)
            value = static_cast<T>(value * 10 + (text[i] - u'0'));
        return negative ? static_cast<T>(-value) : value;
    }
    // Accumulated as a negative number, which reaches the minimum exactly.
    constexpr T kMin = std::numeric_limits<T>::min();
    T value = 0;
    bool saturated = false;
    // This loop reads every remaining digit, not just those counted above, so "000000000012" still
    // parses to 12.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        T digit = static_cast<T>(text[i] - u'0');
        // The overflow test comes before the multiply. For int32_t, (kMin + 8) / 10 is -214748364,
        // so a value of -214748364 followed by digit 8 still reaches exactly -2147483648. Digit 9
        // gives a bound of -214748363, so the same value saturates.
        if (value < (kMin + digit) / 10) {
            // Once saturated, value stays at kMin for every later digit because the else branch is
            // skipped.
            saturated = true;
            value = kMin;
        } else if (!saturated) {
            value = static_cast<T>(value * 10 - digit);
        }
    }
    if (negative) return value;
    // A positive number that reached kMin has no positive counterpart, so "2147483648" and
    // anything larger clamp to the maximum.
    if (value == kMin) return std::numeric_limits<T>::max();
    return static_cast<T>(-value);
}

using detail::Decimal;

// A typed read of h's attribute: converted from the text in place unless the value holds a
// reference, which is decoded first.
template <typename T>
bool ReadTyped(const CXmlDocument& doc, Handle h, const char16_t* name, T& out) {
    std::u16string_view raw;
    // The read returns false only when the attribute is absent; an unparsable value still returns
    // true, with out set to 0 or false.
    if (!doc.FindAttributeValue(h, name, raw)) return false;
    std::u16string decoded;
    // Values without '&' are read in place with no copy; decoded must outlive raw, which then
    // views it.
    if (raw.find(u'&') != std::u16string_view::npos) {
        decoded = Unescape(raw.data(), static_cast<int32_t>(raw.size()));
        raw = decoded;
    }
    // Only the exact text "T" reads as true, the same text the bool setters write; "true" or "1"
    // read as false.
    if constexpr (std::is_same_v<T, bool>)
        out = raw == u"T";
    else
        out = ToInteger<T>(raw);
    return true;
}

}  // namespace

int32_t ToInt32(std::u16string_view text) {
    return ToInteger<int32_t>(text);
}

int64_t ToInt64(std::u16string_view text) {
    return ToInteger<int64_t>(text);
}

// Each wrapper owns one CXmlDocument through doc_, and every method below forwards to it.
CXmlAccess::CXmlAccess() : doc_(std::make_unique<CXmlDocument>()) {}

CXmlAccess::CXmlAccess(const char16_t* text) : doc_(std::make_unique<CXmlDocument>(text)) {}

CXmlAccess::CXmlAccess(const std::u16string& text) : doc_(std::make_unique<CXmlDocument>(text)) {}

CXmlAccess::CXmlAccess(std::u16string&& text)
    : doc_(std::make_unique<CXmlDocument>(std::move(text))) {}

// Copying builds a separate CXmlDocument from the other one, so two wrappers never share a
// document or a position.
CXmlAccess::CXmlAccess(const CXmlAccess& other)
    : doc_(std::make_unique<CXmlDocument>(*other.doc_)) {}

CXmlAccess& CXmlAccess::operator=(const CXmlAccess& other) {
    if (this != &other) doc_ = std::make_unique<CXmlDocument>(*other.doc_);
    return *this;
}

CXmlAccess::~CXmlAccess() = default;

bool CXmlAccess::SetDocumentText(const char16_t* text) {
    return doc_->SetDocumentText(text);
}

// --- Typed reads
// ----------------------------------------------------------------------------------

bool CXmlAccess::ReadAttribute(const char16_t* name, std::u16string& out) const {
    return doc_->ReadAttribute(name, out);
}

bool CXmlAccess::ReadAttribute(const char16_t* name, int32_t& out) const {
    // Typed reads go through ReadTyped with the main element's handle, while the string overload
    // forwards to the document's own ReadAttribute.
    return ReadTyped(*doc_, doc_->MainPosition(), name, out);
}

bool CXmlAccess::ReadAttribute(const char16_t* name, int64_t& out) const {
    return ReadTyped(*doc_, doc_->MainPosition(), name, out);
}

bool CXmlAccess::ReadAttribute(const char16_t* name, bool& out) const {
    return ReadTyped(*doc_, doc_->MainPosition(), name, out);
}

bool CXmlAccess::ReadChildAttribute(const char16_t* name, std::u16string& out) const {
    return doc_->ReadChildAttribute(name, out);
}

bool CXmlAccess::ReadChildAttribute(const char16_t* name, int32_t& out) const {
    return ReadTyped(*doc_, doc_->ChildPosition(), name, out);
}

bool CXmlAccess::ReadChildAttribute(const char16_t* name, int64_t& out) const {
    return ReadTyped(*doc_, doc_->ChildPosition(), name, out);
}

bool CXmlAccess::ReadChildAttribute(const char16_t* name, bool& out) const {
    return ReadTyped(*doc_, doc_->ChildPosition(), name, out);
}

// --- Writing
// --------------------------------------------------------------------------------------

bool CXmlAccess::AddElement(const char16_t* name, const char16_t* value) {
    // Flag 0 adds at the main level, WRITE_CHILD in the next method adds under the main element,
    // and the insert variant adds WRITE_BEFORE to that.
    return doc_->AddElement(name, value, 0);
}

bool CXmlAccess::AddChildElement(const char16_t* name, const char16_t* value) {
    return doc_->AddElement(name, value, WRITE_CHILD);
}

bool CXmlAccess::InsertChildElement(const char16_t* name, const char16_t* value) {
    return doc_->AddElement(name, value, WRITE_CHILD | WRITE_BEFORE);
}

bool CXmlAccess::SetAttribute(const char16_t* name, const char16_t* value) {
    return doc_->SetAttribute(doc_->MainPosition(), name, value);
}
bool CXmlAccess::SetAttribute(const char16_t* name, int32_t value) {
    // int32_t values go straight to the document, while the 64-bit overloads below are first
    // turned into decimal text by Decimal and sent through the text overload.
    return doc_->SetAttribute(doc_->MainPosition(), name, value);
}
bool CXmlAccess::SetAttribute(const char16_t* name, int64_t value) {
    return SetAttribute(name, Decimal(value).c_str());
}
bool CXmlAccess::SetAttribute(const char16_t* name, uint64_t value) {
    return SetAttribute(name, Decimal(value).c_str());
}
bool CXmlAccess::SetAttribute(const char16_t* name, bool value) {
    // Writes "T" or "F", the pair that ReadTyped recognises when reading.
    return SetAttribute(name, value ? u"T" : u"F");
}

bool CXmlAccess::SetChildAttribute(const char16_t* name, const char16_t* value) {
    Handle child = doc_->ChildPosition();
    // Handle 0 would mean the main element's processing instruction; a child is required.
    if (child == 0) return false;
    return doc_->SetAttribute(child, name, value);
}
bool CXmlAccess::SetChildAttribute(const char16_t* name, int32_t value) {
    Handle child = doc_->ChildPosition();
    if (child == 0) return false;  // as for a text value
    return doc_->SetAttribute(child, name, value);
}
bool CXmlAccess::SetChildAttribute(const char16_t* name, int64_t value) {
    return SetChildAttribute(name, Decimal(value).c_str());
}
bool CXmlAccess::SetChildAttribute(const char16_t* name, uint64_t value) {
    return SetChildAttribute(name, Decimal(value).c_str());
}
bool CXmlAccess::SetChildAttribute(const char16_t* name, bool value) {
    return SetChildAttribute(name, value ? u"T" : u"F");
}

bool CXmlAccess::SetElementText(const char16_t* value, uint32_t flags) {
    return doc_->SetElementText(doc_->MainPosition(), value, flags);
}

bool CXmlAccess::SetChildText(const char16_t* value, uint32_t flags) {
    return doc_->SetElementText(doc_->ChildPosition(), value, flags);
}

bool CXmlAccess::RemoveAttribute(const char16_t* name) {
    return doc_->RemoveAttribute(doc_->MainPosition(), name);
}

bool CXmlAccess::RemoveChildAttribute(const char16_t* name) {
    Handle child = doc_->ChildPosition();
    // As with setting, a zero child position leaves nothing to remove from.
    if (child == 0) return false;
    return doc_->RemoveAttribute(child, name);
}

bool CXmlAccess::RemoveCurrentNode() {
    return doc_->RemoveCurrentNode();
}

// --- Searches
// -------------------------------------------------------------------------------------

bool CXmlAccess::SearchElemDepthFirst(const char16_t* name) {
    // The named save slot lets the start position be restored when nothing matches; on success the
    // position stays on the found element and the slot is not restored.
    static constexpr const char16_t* kSaved = u"SearchElemDepthFirst";
    // A null name is searched as an empty name.
    const std::u16string_view target = name != nullptr ? name : u"";
    SavePosition(kSaved);
    for (;;) {
        // Each pass moves to the next element at the starting level and then walks that element's
        // subtree before trying the next sibling.
        if (!FindElement(nullptr)) {
            RestorePosition(kSaved);
            return false;
        }
        // For siblings A and B where A holds C, searching "C" moves to A, finds C as A's child,
        // enters it and returns true before B is visited.
        if (GetNameView() == target) return true;
        while (FindChildElement(nullptr)) {
            // Pre-order below the main element, climbing back out as far as needed.
            for (;;) {
                EnterElement();
                if (GetNameView() == target) return true;
                if (FindChildElement(nullptr)) continue;
                bool next = false;
                // After a leaf, each LeaveElement returns to the parent, and FindChildElement
                // continues from the child just left; when LeaveElement fails, the inner loop ends
                // and the outer while tests for another child.
                while (LeaveElement()) {
                    if (FindChildElement(nullptr)) {
                        next = true;
                        break;
                    }
                }
                if (!next) break;
            }
        }
    }
}

bool CXmlAccess::SearchElemBreadtheFirst(const char16_t* name) {
    static constexpr const char16_t* kSaved = u"SearchElemBreadtheFirst";
    const std::u16string_view target = name != nullptr ? name : u"";
    SavePosition(kSaved);
    // level holds the handles of elements known to have children, one depth at a time, and
    // nextLevel collects those one depth below.
    std::vector<Handle> level, nextLevel;
    // The starting level's own elements are checked first and in order, so a match there wins over
    // any descendant.
    while (FindElement(nullptr)) {
        if (GetNameView() == target) return true;
        if (FindChildElement(nullptr)) level.push_back(doc_->MainPosition());
    }
    while (!level.empty()) {
        for (Handle h : level) {
            // Making h the main element again with child position 0 starts the child scan over
            // from its first child.
            doc_->SetPosition(doc_->Record(h)->parent, h, 0);
            while (FindChildElement(nullptr)) {
                // Each child is entered and left as a pair, so the next FindChildElement resumes
                // after the child just checked.
                EnterElement();
                if (GetNameView() == target) return true;
                if (FindChildElement(nullptr)) nextLevel.push_back(doc_->MainPosition());
                LeaveElement();
            }
        }
        // Each depth is finished before the next begins, so a match at a smaller depth is always
        // found before one at a greater depth.
        level = nextLevel;
        nextLevel.clear();
    }
    RestorePosition(kSaved);
    return false;
}

}  // namespace xml
