// Fuzz target: any bytes as a document, given as UTF-16 text or read from a file (UTF-8 with and
// without a byte-order mark, UTF-16LE, or the bytes as they are), then navigated everywhere: every
// node of every level under each node mask, attributes, ranges, element paths, and path queries
// built from the document's own names and from the input.
//
// Input: a mode byte, a query length and query, then the document.
#include <cstddef>
#include <cstdint>
#include <string>

#include <vantrel/xml/xml_document.h>
#include "tests/fuzz/fuzz_support.h"

using namespace xml;

namespace {

// Each mask gets its own full walk from the reset position in Navigate. 0 and -1 are the two
// values WalkLevel's type check treats as unfiltered, 0x7FFFFFFF sets every bit but the sign, and
// the combined entries check that a type matching any one of their bits is returned.
constexpr int32_t kMasks[] = {0,
                              NODE_ELEMENT,
                              NODE_TEXT,
                              NODE_WHITESPACE,
                              NODE_CDATA,
                              NODE_PI,
                              NODE_COMMENT,
                              NODE_DOCTYPE,
                              NODE_ERROR,
                              NODE_LONE_END_TAG,
                              0x7FFFFFFF,
                              NODE_TEXT | NODE_CDATA,
                              -1,
                              NODE_ELEMENT | NODE_COMMENT};

// Checks the current node's outer and inner ranges against the document text. For example, offset
// 5 and length 10 in a 20-unit text allow inner 6 with length 8 but not inner 6 with length 10.
// Nodes for which NodeRange answers false are not checked.
void CheckRange(const CXmlDocument& doc) {
    // Starting at -1 means a NodeRange that returns true without writing an output fails the
    // non-negative checks.
    int32_t offset = -1, length = -1, inner = -1, innerLength = -1;
    if (!doc.NodeRange(offset, length, &inner, &innerLength)) return;
    const auto size = static_cast<int32_t>(doc.GetDocumentText().size());
    fuzz::Require(offset >= 0 && length >= 0 && offset + length <= size, "node range in the text");
    fuzz::Require(inner >= offset && innerLength >= 0 && inner + innerLength <= offset + length,
                  "inner range in the node");
}

// Reads the current element's attributes, up to 64 and stopping at the first empty name, through
// every attribute accessor, and checks each attribute range against the text. Once the query is
// 4000 units or longer it is no longer replaced, so it cannot grow without bound from element to
// element.
void ReadAttributes(CXmlDocument& doc, std::u16string* query) {
    const auto size = static_cast<int32_t>(doc.GetDocumentText().size());
    for (int32_t n = 0; n < 64; ++n) {
        const std::u16string name = doc.GetAttributeName(n);
        if (name.empty()) break;
        std::u16string value;
        doc.ReadAttribute(name.c_str(), value);
        doc.GetChildAttribute(name.c_str());
        int32_t at = -1, length = -1, valueAt = -1, valueLength = -1;
        if (doc.AttributeRange(name.c_str(), at, length, &valueAt, &valueLength))
            fuzz::Require(at >= 0 && length >= 0 && at + length <= size, "attribute range");
        // Builds a query such as //item[@id='7'] from the element's name and the attribute just
        // read; the last one built is the one Navigate runs.
        if (query && query->size() < 4000)
            *query = u"//" + doc.GetName() + u"[@" + name + u"='" + value + u"']";
    }
}

// Every node of the current level and, through EnterElement, of the levels below.
void WalkLevel(CXmlDocument& doc, int32_t mask, int depth, std::u16string& query, int& budget) {
    // budget is passed by reference through every level and every mask, so the whole navigation
    // visits at most 4000 nodes; each node costs one, whether it is entered or skipped by the
    // continue.
    for (int32_t type; budget > 0 && (type = doc.NextNode(mask)) != 0; --budget) {
        // A type outside a filtering mask means NextNode ignored the mask; 0 and -1 let any type
        // through.
        fuzz::Require(mask == 0 || mask == -1 || (type & mask) != 0, "node type outside the mask");
        doc.GetName();
        doc.GetElementText();
        CheckRange(doc);
        // Only elements have markup, attributes, a path and children to enter, so other nodes stop
        // here.
        if (type != NODE_ELEMENT) continue;
        // Kept both to build this element's path and to check that EnterElement and LeaveElement
        // return to it.
        const Handle main = doc.MainPosition();
        doc.GetInnerMarkup();
        doc.GetMarkup();
        ReadAttributes(doc, &query);
        const std::u16string path = doc.ElementPath(main);
        fuzz::Require(!path.empty(), "an element has a path");
        // The depth limit of 64 bounds the recursion on deeply nested input; the inner walk goes
        // on with the same mask and budget.
        if (depth < 64 && doc.EnterElement()) {
            WalkLevel(doc, mask, depth + 1, query, budget);
            // These reads run at whatever child position the inner walk ended on.
            doc.GetChildText();
            doc.GetChildMarkup();
            fuzz::Require(doc.LeaveElement(), "leaving an entered element");
            fuzz::Require(doc.MainPosition() == main, "leaving returns to the entered element");
        }
        // The path round trip is only required of a well-formed document that compares names with
        // case. probe is a copy, so its search leaves doc's position in this walk untouched.
        if (doc.CheckWellFormed() && (doc.GetFlags() & DOC_IGNORE_CASE) == 0) {
            CXmlDocument probe(doc);
            probe.ResetPosition();
            fuzz::Require(probe.FindElement(path.c_str()), "an element's own path finds it");
        }
    }
}

// Walks the document once per mask, then runs the input's query and the last generated attribute
// query from the start through each Find operation, and ends by checking that copy assignment
// keeps the text.
void Navigate(CXmlDocument& doc, const std::u16string& inputQuery) {
    std::u16string query = inputQuery;
    // One budget serves all 14 walks, so a large document can use it up in the early masks and
    // leave the later ones with no nodes.
    int budget = 4000;
    for (int32_t mask : kMasks) {
        doc.ResetPosition();
        WalkLevel(doc, mask, 0, query, budget);
    }
    // query starts as inputQuery and changes only when ReadAttributes finds an attribute, so both
    // entries may be the same path.
    for (const std::u16string& path : {inputQuery, query}) {
        doc.ResetPosition();
        // At most 16 matches per path are taken. At each match, the child, text and backward child
        // searches run from that position.
        for (int i = 0; i < 16 && doc.FindElement(path.c_str()); ++i) {
            doc.FindChildElement(path.c_str());
            doc.FindElementText(path.c_str());
            doc.FindPrevChildElement(path.c_str());
        }
        doc.FindPrevElement(path.c_str());
        doc.ResetPosition();
        doc.FindChildElement(path.c_str());
    }
    // Default construction followed by assignment exercises copy assignment, where probe in
    // WalkLevel used the copy constructor.
    CXmlDocument copy;
    copy = doc;
    fuzz::Require(copy.GetDocumentText() == doc.GetDocumentText(), "a copy keeps the text");
}

}  // namespace

// Takes a mode byte, then the query the Reader hands out, capped at 200 bytes, then the rest as
// the document body. It builds the document in the way the mode picks and navigates it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    const std::u16string query = Utf8ToU16(in.Bytes(200));
    const std::string body = in.Rest();

    CXmlDocument doc;
    // Bit 7 asks for case-insensitive names, independently of mode % 5. For example, 0x85 is 133,
    // which is case-insensitive and has 133 % 5 == 3, the UTF-16LE file path.
    if (mode & 0x80) doc.SetFlags(DOC_IGNORE_CASE);
    switch (mode % 5) {
        case 0:
            // Case 0 skips the file loader and sets the body, passed through fuzz::Utf16Units,
            // directly as the text.
            doc.SetDocumentText(fuzz::Utf16Units(body));
            break;
        default: {
            // One temporary path per process, overwritten by every run.
            static const std::string path = fuzz::TempPath(".xml");
            std::string bytes;
            if (mode % 5 == 1) bytes = body;                   // UTF-8 without a mark
            if (mode % 5 == 2) bytes = "\xEF\xBB\xBF" + body;  // UTF-8 with one
            if (mode % 5 == 3) bytes = "\xFF\xFE" + body;      // the bytes as UTF-16LE units
            if (mode % 5 == 4) bytes = body;                   // raw: may carry its own mark
            // A failed write skips the input rather than loading whatever file the previous run
            // left.
            if (!fuzz::WriteBytes(path, bytes)) return 0;
            const std::u16string name = Utf8ToU16(path);
            const bool wellFormed = doc.LoadFile(name.c_str());
            // LoadFile's result must match the well-formedness check of the document it loaded.
            fuzz::Require(wellFormed == doc.CheckWellFormed(), "LoadFile answers the parse");
            // The flag is set again on top of whatever flags the load left, and the text is
            // reparsed, so navigation runs on a case-insensitive parse of the loaded text.
            if (mode & 0x80) {
                doc.SetFlags(doc.GetFlags() | DOC_IGNORE_CASE);
                doc.Parse();
            }
            break;
        }
    }
    Navigate(doc, query);
    return 0;
}
