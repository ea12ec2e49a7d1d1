// Fuzz entry (libFuzzer): markup fragments of any length and form, well formed or not, added to a
// document by every operation that takes markup, at the top level and nested. The input is
// split into a document and a fragment; the first byte picks the operation, the second the
// split. Seeds: tests/xml/corpus/markup.
#include <cstddef>
#include <cstdint>
#include <string>

#include <vantrel/xml/xml_document.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const unsigned operation = data[0] % 6;
    const size_t split = 2 + (size - 2) * data[1] / 256;
    const auto* text = reinterpret_cast<const char*>(data);
    xml::CXmlDocument doc(xml::Utf8ToU16(std::string(text + 2, split - 2)));
    const std::u16string fragment = xml::Utf8ToU16(std::string(text + split, size - split));
    if (!doc.FindElement(nullptr)) return 0;
    switch (operation) {
        case 0:
            doc.AddMarkup(fragment.c_str());
            break;
        case 1:
            doc.AddMarkup(fragment.c_str(), xml::WRITE_BEFORE);
            break;
        case 2:
            doc.AddMarkup(fragment.c_str(), xml::WRITE_CHILD);
            break;
        case 3:
            doc.AddMarkup(fragment.c_str(), xml::WRITE_CHILD | xml::WRITE_BEFORE);
            break;
        case 4:
            doc.ReplaceInnerMarkup(fragment.c_str());
            break;
        default:
            if (doc.EnterElement() && doc.FindElement(nullptr)) doc.AddMarkup(fragment.c_str());
            break;
    }
    // The result text and the edited document are read whole.
    std::u16string seen = doc.GetResultText();
    while (doc.NextNode(0) != 0)
        seen += doc.GetElementText();
    return 0;
}
