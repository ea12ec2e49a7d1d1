// xmltool: checks, queries and re-encodes XML files with the engine.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <vantrel/xml/xml_document.h>
#include "xml/tool/xmltool.h"

using xml::CXmlDocument;

namespace {

// Printed to stdout with exit 0 for a help request, and to stderr with exit 2 after a missing verb
// or wrong arguments.
const char kUsage[] =
    "usage: xmltool VERB ARGUMENTS...\n"
    "\n"
    "  check [--assume-utf8] FILE...\n"
    "                             report each file as well-formed or with its first error;\n"
    "                             exit 1 if any file is not well-formed, cannot be read or\n"
    "                             is in an encoding xmltool does not read (--assume-utf8:\n"
    "                             such a file still gets its warning but does not fail)\n"
    "  count FILE                 print the number of elements in the file's index\n"
    "  find FILE PATH             print the path and text of the elements PATH finds, one\n"
    "                             per line: each match of //NAME, the first of /A/B\n"
    "                             (PATH as in /r/a[2], //item[@id='7'], a/b)\n"
    "  attr FILE PATH NAME        print attribute NAME of the first element PATH finds\n"
    "  markup FILE PATH           print the markup of the first element PATH finds\n"
    "  nodes FILE                 list the top-level nodes: type, offset, length, name\n"
    "  recode FILE OUT ENCODING   write FILE to OUT as utf-8, utf-8-bom or utf-16le\n"
    "  --help                     show this text\n"
    "\n"
    "Files are read as UTF-16LE (with byte-order mark) or UTF-8 (with or without one).\n"
    "Other files are read by the same rules, with a warning on stderr: those with a\n"
    "UTF-16BE or UTF-32 mark, and those whose XML declaration names another encoding\n"
    "while they hold bytes above 127 (or names UTF-16BE, UTF-32, UTF-7, ISO-2022, EBCDIC).\n"
    "Exit status: 0 success; 1 unreadable, nothing found, or (check) not well-formed or\n"
    "warned about; 2 usage error.\n";

// Converts to UTF-8 and writes the bytes with fwrite, so a '%' in the text is never read as a
// format directive; no newline is added.
void Print(const std::u16string& text) {
    std::string bytes = xml::U16ToUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void PrintLine(const std::u16string& text) {
    Print(text);
    std::fputc('\n', stdout);
}

// Command-line arguments are taken as UTF-8 and widened to UTF-16 for the engine's char16_t
// interface.
std::u16string Arg(const char* s) {
    return xml::Utf8ToU16(s);
}

// The engine reads UTF-16 text without an odd last byte; the tool names such a cut-off file.
bool OddUtf16(const char* file, uint32_t flags, std::FILE* report) {
    // Only a document the engine flagged as UTF-16 is checked; the size comes from seeking to the
    // end, and a file that cannot be opened or sized is not reported. Example: a 7-byte file gives
    // 7 % 2 == 1 and is named. Check reports to stdout in place of its verdict, Read to stderr.
    if (!(flags & xml::DOC_UTF16)) return false;
    std::FILE* f = std::fopen(file, "rb");
    if (!f) return false;
    const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    std::fclose(f);
    if (size < 0 || size % 2 == 0) return false;
    std::fprintf(report, "%s: truncated UTF-16 text: %ld bytes, an odd count\n", file, size);
    return true;
}

// The engine reads UTF-16LE behind its mark and everything else as UTF-8. Files it cannot read
// as written are named here, from their first bytes and their XML declaration.

// Byte signatures of encodings the engine does not read: marks, and "<?" where there is none.
struct Signature {
    // The signature's bytes; they hold NUL units, so length, not strlen, bounds the comparison.
    const char* bytes;
    size_t length;
    const char* name;
};
// Tried in this order and the first match wins; an entry only matches when at least its length was
// read from the file.
const Signature kSignatures[] = {
    {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
    {"\xFF\xFE\x00\x00", 4, "UTF-32LE"},
    {"\xFE\xFF", 2, "UTF-16BE"},
    {"\x00\x00\x00\x3C", 4, "UTF-32BE without a byte-order mark"},
    {"\x3C\x00\x00\x00", 4, "UTF-32LE without a byte-order mark"},
    {"\x00\x3C\x00\x3F", 4, "UTF-16BE without a byte-order mark"},
    {"\x3C\x00\x3F\x00", 4, "UTF-16LE without a byte-order mark"},
    {"\x4C\x6F\xA7\x94", 4, "EBCDIC"},
};

// Declared encodings in whose bytes ASCII text does not stand for itself (wide forms, 7-bit
// shifting forms, EBCDIC), compared upper-case without '-' and '_', as prefixes.
const char* const kNotAsciiBased[] = {"UTF16",   "UTF32",  "UCS2",    "UCS4",  "ISO10646", "UTF7",
                                      "ISO2022", "HZ",     "EBCDIC",  "CP037", "IBM037",   "CP500",
                                      "IBM500",  "CP1047", "IBM1047", "CP114", "IBM0114"};

// Drops every '-' and '_' and raises ASCII lower-case letters only, so "utf-16le" becomes
// "UTF16LE" and "iso_8859-1" becomes "ISO88591".
std::string Normalized(const std::string& name) {
    std::string key;
    for (char c : name) {
        if (c == '-' || c == '_') continue;
        key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return key;
}

// The cast to unsigned char makes the test independent of whether char is signed.
bool HasHighByte(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return true;
    return false;
}

// Prints a warning to stderr when the file is in an encoding the engine does not read as
// written; true if it did. A file that cannot be opened gets no warning (its read fails anyway).
bool WarnEncoding(const char* file) {
    std::FILE* f = std::fopen(file, "rb");
    if (!f) return false;
    // Only the first 1024 bytes are looked at for signatures and the declaration; n may be smaller
    // for a short file.
    char head[1024];
    const size_t n = std::fread(head, 1, sizeof head, f);
    // False for a file shorter than the signature, so memcmp never compares bytes that were not
    // read.
    auto startsWith = [&](const char* bytes, size_t length) {
        return n >= length && std::memcmp(head, bytes, length) == 0;
    };
    // The file is closed before the warning, and the declaration is then not consulted.
    for (const Signature& s : kSignatures) {
        if (startsWith(s.bytes, s.length)) {
            std::fclose(f);
            std::fprintf(stderr,
                         "%s: warning: encoded as %s, which xmltool does not read, so the text "
                         "comes out garbled\n",
                         file, s.name);
            return true;
        }
    }
    // Behind a UTF-16LE or UTF-8 mark the mark decides; without one only a declaration at the
    // very start counts.
    const bool declaration =
        startsWith("<?xml", 5) && n > 5 &&
        (head[5] == ' ' || head[5] == '\t' || head[5] == '\r' || head[5] == '\n');
    // Stays empty when no declaration starts the file, which leads to the no-warning case below.
    std::string name;
    // The whole head is widened to UTF-16 so that DeclaredEncoding can read the encoding name from
    // it; the name comes back as UTF-8.
    if (declaration)
        name = xml::U16ToUtf8(xml::DeclaredEncoding(xml::Utf8ToU16(std::string(head, n)).c_str()));
    const std::string key = Normalized(name);
    // No declared encoding, UTF-8, or plain UTF-16 or UTF-16LE: read as written, no warning. An
    // exact "UTF16" stops here, while "UTF16BE" goes on and matches the "UTF16" prefix below.
    if (key.empty() || key == "UTF8" || key == "UTF16" || key == "UTF16LE") {
        std::fclose(f);
        return false;
    }
    // Starts true, so an encoding whose key begins with an entry of kNotAsciiBased is reported
    // whatever bytes the file holds.
    bool misread = true;
    if (std::none_of(std::begin(kNotAsciiBased), std::end(kNotAsciiBased),
                     [&](const char* prefix) { return key.rfind(prefix, 0) == 0; })) {
        // An ASCII-based encoding reads right as long as the file is all ASCII.
        misread = HasHighByte(head, n);
        // The rest of the file is read in 64 KiB chunks from where the head stopped; the loop ends
        // at the first byte of 0x80 or above or at end of file. Example: a declared "ISO-8859-1"
        // file that is all ASCII gets no warning.
        std::vector<char> rest(1 << 16);
        for (size_t got; !misread && (got = std::fread(rest.data(), 1, rest.size(), f)) > 0;)
            misread = HasHighByte(rest.data(), got);
    }
    std::fclose(f);
    if (misread)
        std::fprintf(stderr,
                     "%s: warning: declared encoding '%s' is read as UTF-8, so non-ASCII "
                     "characters may come out wrong\n",
                     file, name.c_str());
    return misread;
}

// Each file gets its own document. Any failure sets the status to 1, yet every later file is still
// checked.
int Check(int argc, char** argv, bool assumeUtf8) {
    int status = 0;
    for (int i = 0; i < argc; ++i) {
        CXmlDocument doc;
        std::u16string path = Arg(argv[i]);
        // The parse runs first; the encoding warning then goes to stderr ahead of the file's
        // verdict on stdout.
        bool wellFormed = doc.LoadFile(path.c_str());
        // With --assume-utf8 the warning is still printed, but it does not affect the exit status.
        if (WarnEncoding(argv[i]) && !assumeUtf8) status = 1;
        // A cut-off UTF-16 file is reported instead of a verdict and fails even if it parsed.
        if (OddUtf16(argv[i], doc.GetFlags(), stdout)) {
            status = 1;
            continue;
        }
        std::printf("%s: ", argv[i]);
        if (wellFormed) {
            std::printf("well-formed\n");
        } else {
            // The engine's first error, after the "file: " prefix.
            PrintLine(doc.GetResultText());
            status = 1;
        }
    }
    return status;
}

// Reads the file; false (with the error printed) when it cannot be read.
bool Read(CXmlDocument& doc, const char* file) {
    // ReadTextFile fills the text and the encoding flags, and on failure the summary holds the
    // message printed below.
    std::u16string path = Arg(file);
    std::u16string text, summary;
    uint32_t flags = 0;
    if (!xml::ReadTextFile(path.c_str(), text, &summary, &flags)) {
        std::fprintf(stderr, "%s: %s\n", file, xml::U16ToUtf8(summary).c_str());
        return false;
    }
    // Only a warning: its result is ignored and the read still succeeds.
    WarnEncoding(file);
    // An odd-length UTF-16 file is refused, so the verb exits 1.
    if (OddUtf16(file, flags, stderr)) return false;
    doc.SetFlags(flags);
    doc.SetDocumentText(std::move(text));
    return true;
}

int Count(const char* file) {
    CXmlDocument doc;
    if (!Read(doc, file)) return 1;
    std::printf("%d\n", doc.ElementCount());
    return 0;
}

// Each FindElement call searches on from the position the previous match left, until it finds
// nothing more.
int Find(const char* file, const char* pathArg) {
    CXmlDocument doc;
    if (!Read(doc, file)) return 1;
    std::u16string path = Arg(pathArg);
    int found = 0;
    int32_t lastStart = -1;
    while (doc.FindElement(path.c_str())) {
        xml::Handle h = doc.MainPosition();
        // An absolute path finds the same element again: stop once the search no longer moves on.
        if (doc.Record(h)->start <= lastStart) break;
        lastStart = doc.Record(h)->start;
        // One line per match: the element's path, a tab, then its text.
        Print(doc.ElementPath(h));
        std::fputc('\t', stdout);
        PrintLine(doc.GetElementText());
        ++found;
    }
    // Exit 1 when not a single element matched.
    return found > 0 ? 0 : 1;
}

int Attr(const char* file, const char* pathArg, const char* nameArg) {
    CXmlDocument doc;
    if (!Read(doc, file)) return 1;
    std::u16string path = Arg(pathArg), name = Arg(nameArg);
    std::u16string value;
    // Exits 1 without a message when the element or its attribute is missing; only the first match
    // is read.
    if (!doc.FindElement(path.c_str()) || !doc.ReadAttribute(name.c_str(), value)) return 1;
    PrintLine(value);
    return 0;
}

int Markup(const char* file, const char* pathArg) {
    CXmlDocument doc;
    if (!Read(doc, file)) return 1;
    std::u16string path = Arg(pathArg);
    if (!doc.FindElement(path.c_str())) return 1;
    // The first match's markup as GetMarkup returns it, followed by a newline.
    Print(doc.GetMarkup());
    std::fputc('\n', stdout);
    return 0;
}

// Types not listed here print as "?".
const char* NodeName(int32_t type) {
    switch (type) {
        case xml::NODE_ELEMENT:
            return "element";
        case xml::NODE_TEXT:
            return "text";
        case xml::NODE_WHITESPACE:
            return "whitespace";
        case xml::NODE_CDATA:
            return "cdata";
        case xml::NODE_PI:
            return "pi";
        case xml::NODE_COMMENT:
            return "comment";
        case xml::NODE_DOCTYPE:
            return "doctype";
        case xml::NODE_LONE_END_TAG:
            return "lone-end-tag";
        case xml::NODE_ERROR:
            return "error";
        default:
            return "?";
    }
}

// ResetPosition starts the walk at the document's beginning; NextNode(0) then steps until it
// returns 0, and NodeRange reports each node's offset and length.
int Nodes(const char* file) {
    CXmlDocument doc;
    if (!Read(doc, file)) return 1;
    doc.ResetPosition();
    for (int32_t type; (type = doc.NextNode(0)) != 0;) {
        int32_t offset = 0, length = 0;
        doc.NodeRange(offset, length);
        std::printf("%s\t%d\t%d\t", NodeName(type), offset, length);
        PrintLine(doc.GetName());
    }
    return 0;
}

int Recode(const char* file, const char* out, const char* encoding) {
    uint32_t flags;
    // Only these three exact lower-case spellings are accepted; any other exits 2 before the input
    // file is opened.
    if (std::strcmp(encoding, "utf-8") == 0)
        flags = 0;
    else if (std::strcmp(encoding, "utf-8-bom") == 0)
        flags = xml::DOC_UTF8_BOM;
    else if (std::strcmp(encoding, "utf-16le") == 0)
        flags = xml::DOC_UTF16;
    else {
        std::fprintf(stderr, "xmltool: unknown encoding '%s'\n", encoding);
        return 2;
    }
    std::u16string in = Arg(file), to = Arg(out), text, summary;
    // The flags argument is null here, so the input's encoding is not passed on; the output
    // encoding comes only from the flags chosen above.
    if (!xml::ReadTextFile(in.c_str(), text, &summary, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", file, xml::U16ToUtf8(summary).c_str());
        return 1;
    }
    WarnEncoding(file);
    // The summary is reused: it holds the write error on failure and is printed after the output
    // name on success.
    if (!xml::WriteTextFile(to.c_str(), text, &summary, &flags)) {
        std::fprintf(stderr, "%s: %s\n", out, xml::U16ToUtf8(summary).c_str());
        return 1;
    }
    std::printf("%s: ", out);
    PrintLine(summary);
    return 0;
}

}  // namespace

int XmlToolMain(int argc, char** argv) {
    // Without a verb the usage goes to stderr and the exit status is 2.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string verb = argv[1];
    int n = argc - 2;
    char** args = argv + 2;
    if (verb == "--help" || verb == "-h" || verb == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // --assume-utf8 is only recognised as the first argument after "check". Example: "check
    // --assume-utf8 a.xml" leaves n == 1 with args at a.xml, while "check --assume-utf8" alone
    // leaves n == 0 and falls through to the bad-arguments message.
    const bool assumeUtf8 = verb == "check" && n >= 1 && std::strcmp(args[0], "--assume-utf8") == 0;
    if (assumeUtf8) {
        ++args;
        --n;
    }
    // Every verb needs its exact argument count, or at least one file for check; anything else
    // reaches the message below.
    if (verb == "check" && n >= 1) return Check(n, args, assumeUtf8);
    if (verb == "count" && n == 1) return Count(args[0]);
    if (verb == "find" && n == 2) return Find(args[0], args[1]);
    if (verb == "attr" && n == 3) return Attr(args[0], args[1], args[2]);
    if (verb == "markup" && n == 2) return Markup(args[0], args[1]);
    if (verb == "nodes" && n == 1) return Nodes(args[0]);
    if (verb == "recode" && n == 3) return Recode(args[0], args[1], args[2]);
    std::fprintf(stderr, "xmltool: bad arguments for '%s'\n%s", verb.c_str(), kUsage);
    return 2;
}
