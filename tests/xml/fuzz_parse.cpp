// Fuzz entry (libFuzzer): any bytes, read as UTF-8, parse and are navigated without a fault.
#include <cstddef>
#include <cstdint>

#include "xml/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xml::CXmlDocument doc(xml::Utf8ToU16(std::string(reinterpret_cast<const char*>(data), size)));
    while (doc.NextNode(0) != 0)
        doc.GetElementText();
    doc.FindElement(u"//*[@a='1']");
    xml::CXmlDocument copy(doc);
    return 0;
}
