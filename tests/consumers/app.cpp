// A program of a library user's own: parses, navigates, edits, saves, reloads and checks.
#include <vantrel/xml/xml_access.h>

#include <cstdio>
#include <string>

namespace {

// Counts the failed checks; the exit status depends on it staying zero.
int failures = 0;

// Reports a failed check by name and goes on, so one run lists every failure.
void Expect(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "consumer: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exit status 2 marks a usage error, apart from 1, which means a check failed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: app SCRATCH-FILE\n");
        return 2;
    }
    const std::u16string path = xml::Utf8ToU16(argv[1]);

    CXmlAccess doc(u"<config><probe id='7' name='Turbo'/><probe id='9'/></config>");
    Expect(doc.CheckWellFormed(), "parse");
    Expect(doc.FindElement(u"config") && doc.FindChildElement(u"probe"), "navigate");
    int32_t id = 0;
    Expect(doc.ReadChildAttribute(u"id", id) && id == 7, "typed read");
    // A second FindChildElement moves past the first probe to its sibling, whose id is 9.
    Expect(doc.FindChildElement(u"probe") && doc.GetChildAttribute(u"id") == u"9", "next sibling");

    // Lands on the child found last, the second probe, which the final check reads back.
    Expect(doc.SetChildAttribute(u"rate", 250), "set attribute");
    Expect(doc.AddChildElement(u"note", u"a < b & c"), "add element");
    Expect(doc.SaveFile(path.c_str()), "save");

    CXmlAccess again;
    Expect(again.LoadFile(path.c_str()), "reload");
    Expect(again.GetDocumentText() == doc.GetDocumentText(), "round trip");
    Expect(again.FindElement(u"config") && again.FindChildElement(u"note") &&
               again.GetChildText() == u"a < b & c",
           "escaped text");
    // Rewinds the child position, so two probe searches reach the second probe again.
    again.ResetChildPosition();
    Expect(again.FindChildElement(u"probe") && again.FindChildElement(u"probe") &&
               again.GetChildAttribute(u"rate") == u"250",
           "edited attribute");

    if (failures == 0) std::printf("consumer ok\n");
    return failures == 0 ? 0 : 1;
}
