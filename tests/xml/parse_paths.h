// The parser's fast path against the exact loop: the same text (and fragment) parsed on each path
// must give the same records, links, flags, counts and result text. Shared by the tests and the
// fuzz target xml_parse_paths.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <vantrel/xml/xml_document.h>
#include "xml/stage1_masks.h"

namespace xml::testing {

struct ParseOutcome {
    std::vector<int32_t> fields;  // counts, then every record field by field
    std::u16string result;
    std::u16string text;
};

// Parses text (then adds the fragment, if any, with the write flags) on one path.
inline ParseOutcome ParseOn(detail::ParsePath path, const std::u16string& text, uint32_t docFlags,
                            const std::u16string* fragment, uint32_t writeFlags) {
    const detail::ParsePath before = detail::ActiveParsePath();
    detail::ForceParsePath(path);
    CXmlDocument doc;
    doc.SetFlags(docFlags);
    ParseOutcome out;
    out.fields.push_back(doc.SetDocumentText(text));
    if (fragment != nullptr && doc.FindElement(nullptr))
        out.fields.push_back(doc.AddMarkup(fragment->c_str(), writeFlags));
    detail::ForceParsePath(before);
    out.fields.push_back(doc.UsedCount());
    out.fields.push_back(doc.FreeListHead());
    for (Handle h = 0; h < doc.UsedCount(); ++h) {
        int32_t r[8];
        std::memcpy(r, doc.Record(h), sizeof r);
        out.fields.insert(out.fields.end(), r, r + 8);
    }
    out.result = doc.GetResultText();
    out.text = doc.GetDocumentText();
    return out;
}

// Empty when every path agrees with the exact loop; else what differs first.
inline std::string CompareParsePaths(const std::u16string& text, uint32_t docFlags = 0,
                                     const std::u16string* fragment = nullptr,
                                     uint32_t writeFlags = 0) {
    const ParseOutcome exact =
        ParseOn(detail::ParsePath::kExact, text, docFlags, fragment, writeFlags);
    for (detail::ParsePath path : {detail::ParsePath::kSse2, detail::ParsePath::kAvx2}) {
        if (path == detail::ParsePath::kAvx2 && !detail::ProcessorHasAvx2()) continue;
        const char* name = path == detail::ParsePath::kSse2 ? "SSE2" : "AVX2";
        const ParseOutcome fast = ParseOn(path, text, docFlags, fragment, writeFlags);
        if (fast.result != exact.result)
            return std::string(name) + ": result text '" + U16ToUtf8(fast.result) + "', exact '" +
                   U16ToUtf8(exact.result) + "'";
        if (fast.text != exact.text) return std::string(name) + ": document text differs";
        if (fast.fields.size() != exact.fields.size())
            return std::string(name) + ": " + std::to_string(fast.fields.size()) +
                   " fields, exact " + std::to_string(exact.fields.size());
        for (size_t i = 0; i < fast.fields.size(); ++i)
            if (fast.fields[i] != exact.fields[i]) {
                const size_t counts = fast.fields.size() % 8;
                std::string where = i < counts ? "count " + std::to_string(i)
                                               : "record " + std::to_string((i - counts) / 8) +
                                                     " field " + std::to_string((i - counts) % 8);
                return std::string(name) + ": " + where + " is " + std::to_string(fast.fields[i]) +
                       ", exact " + std::to_string(exact.fields[i]);
            }
    }
    return {};
}

}  // namespace xml::testing
