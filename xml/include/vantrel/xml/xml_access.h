// CXmlAccess: a value-type handle that owns one CXmlDocument and forwards to it, with typed
// attribute reads and writes and two whole-document searches.
//
// Copies are deep: a copy has its own text, index, cursor and saved positions. Texts are UTF-16;
// where a name may be null it says so.
//
// Cursor: parent (the element whose children are walked, 0 = top level), main (the current
// element, 0 = before the first) and child (the current child of main, 0 = before the first).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xml_document.h"

namespace xml {

class VANTREL_XML_API CXmlAccess {
public:
    CXmlAccess();                               // empty text: not well-formed
    explicit CXmlAccess(const char16_t* text);  // parsed at once (null = empty)
    explicit CXmlAccess(const std::u16string& text);
    explicit CXmlAccess(std::u16string&& text);  // takes the text over instead of copying it
    CXmlAccess(const CXmlAccess& other);         // deep copy
    CXmlAccess& operator=(const CXmlAccess& other);
    ~CXmlAccess();

    // --- Document text -------------------------------------------------------------------------
    bool SetDocumentText(const char16_t* text);  // parses; the well-formed result
    const std::u16string& GetDocumentText() const { return doc_->GetDocumentText(); }
    bool CheckWellFormed() const { return doc_->CheckWellFormed(); }
    bool LoadFile(const char16_t* path) { return doc_->LoadFile(path); }
    bool SaveFile(const char16_t* path) { return doc_->SaveFile(path); }
    std::u16string GetResultText() const { return doc_->GetResultText(); }

    // --- Navigation (null or empty names match any element) -------------------------------------
    void ResetPosition() { doc_->ResetPosition(); }
    void ResetMainPosition() { doc_->ResetMainPosition(); }
    void ResetChildPosition() { doc_->ResetChildPosition(); }
    bool FindElement(const char16_t* name) { return doc_->FindElement(name); }
    // With no main element, first moves main to the first element of the level (kept on failure).
    bool FindChildElement(const char16_t* name) { return doc_->FindChildElement(name); }
    bool EnterElement() { return doc_->EnterElement(); }
    bool LeaveElement() { return doc_->LeaveElement(); }
    std::u16string FindElementText(const char16_t* name) { return doc_->FindElementText(name); }
    bool SavePosition(const char16_t* name) { return doc_->SavePosition(name); }
    bool RestorePosition(const char16_t* name) { return doc_->RestorePosition(name); }

    // --- Reading (empty when the element or attribute is missing) ------------------------------
    std::u16string GetName() const { return doc_->GetName(); }
    std::u16string GetChildName() const { return doc_->GetChildName(); }
    // The names as views, valid until the next change of the text: no string is made.
    std::u16string_view GetNameView() const { return doc_->GetNameView(); }
    std::u16string_view GetChildNameView() const { return doc_->GetChildNameView(); }
    std::u16string GetElementText() const { return doc_->GetElementText(); }
    std::u16string GetChildText() const { return doc_->GetChildText(); }
    // Text reads into a string the caller keeps (no allocation once it is large enough).
    bool ReadElementText(std::u16string& out) const { return doc_->ReadElementText(out); }
    bool ReadChildText(std::u16string& out) const { return doc_->ReadChildText(out); }
    std::u16string GetInnerMarkup() const { return doc_->GetInnerMarkup(); }
    std::u16string GetMarkup() const { return doc_->GetMarkup(); }
    std::u16string GetChildMarkup() const { return doc_->GetChildMarkup(); }
    std::u16string GetAttribute(const char16_t* name) const { return doc_->GetAttribute(name); }
    std::u16string GetChildAttribute(const char16_t* name) const {
        return doc_->GetChildAttribute(name);
    }
    std::u16string GetAttributeName(int32_t index) const { return doc_->GetAttributeName(index); }
    // Text form: out is emptied first. Typed forms: out is left alone when false. Integers read
    // as leading decimal digits (saturating, no digits = 0); a boolean is true only for "T".
    bool ReadAttribute(const char16_t* name, std::u16string& out) const;
    bool ReadAttribute(const char16_t* name, int32_t& out) const;
    bool ReadAttribute(const char16_t* name, int64_t& out) const;
    bool ReadAttribute(const char16_t* name, bool& out) const;
    bool ReadChildAttribute(const char16_t* name, std::u16string& out) const;
    bool ReadChildAttribute(const char16_t* name, int32_t& out) const;
    bool ReadChildAttribute(const char16_t* name, int64_t& out) const;
    bool ReadChildAttribute(const char16_t* name, bool& out) const;

    // --- Writing (null or empty value: an empty element) ----------------------------------------
    bool AddElement(const char16_t* name, const char16_t* value = nullptr);
    bool AddChildElement(const char16_t* name, const char16_t* value = nullptr);
    bool InsertChildElement(const char16_t* name, const char16_t* value = nullptr);
    bool AddMarkup(const char16_t* markup) { return doc_->AddMarkup(markup, 0); }
    bool InsertMarkup(const char16_t* markup) { return doc_->AddMarkup(markup, WRITE_BEFORE); }
    bool AddChildMarkup(const char16_t* markup) { return doc_->AddMarkup(markup, WRITE_CHILD); }
    bool InsertChildMarkup(const char16_t* markup) {
        return doc_->AddMarkup(markup, WRITE_CHILD | WRITE_BEFORE);
    }
    bool SetAttribute(const char16_t* name, const char16_t* value);
    bool SetAttribute(const char16_t* name, int32_t value);
    bool SetAttribute(const char16_t* name, int64_t value);
    bool SetAttribute(const char16_t* name, uint64_t value);
    bool SetAttribute(const char16_t* name, bool value);
    bool SetChildAttribute(const char16_t* name, const char16_t* value);
    bool SetChildAttribute(const char16_t* name, int32_t value);
    bool SetChildAttribute(const char16_t* name, int64_t value);
    bool SetChildAttribute(const char16_t* name, uint64_t value);
    bool SetChildAttribute(const char16_t* name, bool value);
    // WRITE_CDATA stores the value as CDATA; refused for an element with child elements.
    bool SetElementText(const char16_t* value, uint32_t flags = 0);
    bool SetChildText(const char16_t* value, uint32_t flags = 0);
    bool SetTextAtPath(const char16_t* path, const char16_t* value, uint32_t flags = 0) {
        return doc_->SetTextAtPath(path, value, flags);
    }
    bool RemoveAttribute(const char16_t* name);
    bool RemoveChildAttribute(const char16_t* name);
    bool RemoveElement() { return doc_->RemoveElement(); }
    bool RemoveChildElement() { return doc_->RemoveChildElement(); }
    bool RemoveCurrentNode();

    // --- Searches (exact, case-sensitive names; the cursor is restored when nothing is found) ---
    // Pre-order through the rest of the document, from the element after main.
    bool SearchElemDepthFirst(const char16_t* name);
    // Level by level from the element after main; the shallowest match wins.
    bool SearchElemBreadtheFirst(const char16_t* name);

    // The document itself, for the engine's own operations.
    CXmlDocument& Document() { return *doc_; }
    const CXmlDocument& Document() const { return *doc_; }

private:
    std::unique_ptr<CXmlDocument> doc_;  // never null
};

// Leading-digits decimal conversion as the C library's wide-string conversion does it: leading
// whitespace, an optional sign, digits up to the first other character; saturates.
VANTREL_XML_API int32_t ToInt32(std::u16string_view text);
VANTREL_XML_API int64_t ToInt64(std::u16string_view text);

}  // namespace xml

using CXmlAccess = xml::CXmlAccess;
