/*
 * Round-trips files through CXmlDocument::LoadFile and SaveFile and checks the one-line summary
 * each call leaves in GetResultText. The FileIo fixture gives every test its own temporary
 * directory, writes and reads raw bytes there, and removes the directory afterwards. The tests
 * cover encoding detection from the file's first bytes, which also sets DOC_UTF8_BOM or DOC_UTF16,
 * and UTF-8 sequences cut by the loader's 64 KiB reads. They also cover failure messages, the
 * fixture files and, outside Windows, XML files installed on the system.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/xml/xml_test_support.h"

namespace xml {
namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
protected:
    // The directory name joins the run's random seed and the test's name. Tests in one run, and
    // runs with different seeds, therefore use separate directories.
    FileIo() {
        dir_ = fs::temp_directory_path() /
               ("xml-file-io-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    ~FileIo() override {
        // remove_all takes an error_code, so a failed cleanup in the destructor neither throws nor
        // reports.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::u16string PathOf(const char* name) const { return (dir_ / name).u16string(); }
    void Write(const char* name, const std::string& bytes) const {
        // The temporary stream is flushed and closed at the end of the statement, before any load
        // reads the file.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const char* name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

TEST_F(FileIo, LoadThenSaveWritesTheSameBytes) {
    const struct {
        const char* name;
        std::string bytes;
        uint32_t flags;
        const char16_t* summary;
    } rows[] = {
        {"plain.xml", "<r a='\xC3\xA9'>\xF0\x9F\x98\x80</r>\r\n", 0, u"20 bytes to 17 wide chars"},
        {"bom.xml", "\xEF\xBB\xBF<r>abcd</r>", DOC_UTF8_BOM,
         u"UTF-8 BOM + 11 bytes to 11 wide chars"},
        {"wide.xml", std::string("\xFF\xFE<\0r\0/\0>\0\x3D\xD8\x00\xDE", 14), DOC_UTF16,
         u"UTF-16LE BOM + 6 wide chars"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Write(row.name, row.bytes);
        CXmlDocument doc;
        doc.SetFlags(DOC_IGNORE_CASE);
        std::u16string path = PathOf(row.name);
        // Loading sets the encoding flags from the file's start and keeps DOC_IGNORE_CASE, which
        // was set before. Saving writes in that same encoding, so the bytes come back unchanged.
        // For plain.xml, 20 bytes hold one two-byte and one four-byte sequence. They give 20 − 1 −
        // 2 = 17 units, because the four-byte sequence becomes a surrogate pair.
        EXPECT_TRUE(doc.LoadFile(path.c_str()));
        EXPECT_EQ(doc.GetResultText(), row.summary);
        EXPECT_EQ(doc.GetFlags(), row.flags | DOC_IGNORE_CASE);
        std::u16string out = PathOf("out.xml");
        EXPECT_TRUE(doc.SaveFile(out.c_str()));
        EXPECT_EQ(Read("out.xml"), row.bytes);
    }
}

TEST_F(FileIo, SummariesOfOddFiles) {
    Write("empty.xml", "");
    Write("odd.xml", std::string("\xFF\xFE\x41\x00\x42\x00\x43", 7));
    Write("ff.xml", "\xFF<r/>");
    const struct {
        const char* name;
        const char16_t* result;
        const char16_t* text;
    } rows[] = {
        {"empty.xml", u"0 bytes to 0 wide chars, Empty document", u""},
        {"odd.xml", u"UTF-16LE BOM + 2 wide chars, No root element", u"AB"},
        {"ff.xml", u"5 bytes to 5 wide chars", u"?<r/>"},
    };
    // odd.xml has a UTF-16LE BOM and five more bytes: two whole units and one odd byte that is
    // left out. A lone 0xFF is no BOM, so ff.xml reads as five single-byte units with that byte
    // shown as '?'. An empty file also reports 'Empty document'.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CXmlDocument doc;
        // Even with both encoding flags set before loading, the expected summaries describe only
        // what each file's own bytes hold.
        doc.SetFlags(DOC_UTF16 | DOC_UTF8_BOM);
        std::u16string path = PathOf(row.name);
        doc.LoadFile(path.c_str());
        EXPECT_EQ(doc.GetResultText(), row.result);
        EXPECT_EQ(doc.GetDocumentText(), row.text);
    }
}

TEST_F(FileIo, Utf8SequencesAcrossReadPiecesDecodeAsWhole) {
    // Files are decoded 64 KiB at a time: sequences cut by a piece's end, valid or not, must
    // decode as the whole text does.
    const std::string tails[] = {"\xC3\xA9", "\xE2\x82\xAC",  "\xF0\x9F\x98\x80",
                                 "\xE2\x82", "\xF0\x9F\x98x", "\x80\x80",
                                 "\xC3"};
    for (const std::string& tail : tails) {
        // The tail starts at byte offset 'before', since the prefix is 3 + (before − 3) bytes
        // long. Offsets from 65532 to 65536 therefore put the piece boundary inside and just after
        // every sequence of up to four bytes.
        for (size_t before = (1 << 16) - 4; before <= (1 << 16); ++before) {
            const std::string bytes = "<r>" + std::string(before - 3, 'a') + tail + "</r>";
            Write("piece.xml", bytes);
            CXmlDocument doc;
            doc.LoadFile(PathOf("piece.xml").c_str());
            // The expected text is Utf8ToU16 of the whole byte string. The loader must produce the
            // same units, invalid sequences included, as converting the file in one go.
            ASSERT_EQ(doc.GetDocumentText(), Utf8ToU16(bytes)) << before << " " << tail.size();
        }
    }
    // A file ending inside a sequence: the cut-off bytes become one '?'.
    Write("cut.xml", "<r/>\xF0\x9F");
    CXmlDocument doc;
    doc.LoadFile(PathOf("cut.xml").c_str());
    EXPECT_EQ(doc.GetDocumentText(), u"<r/>?");
}

TEST_F(FileIo, SaveSummaryCountsUnitsAndBytes) {
    CXmlDocument doc(u"\u00E9");
    std::u16string path = PathOf("e.txt");
    EXPECT_TRUE(doc.SaveFile(path.c_str()));
    // The save summary counts the other way: one UTF-16 unit became the two UTF-8 bytes written.
    // With DOC_UTF8_BOM, the BOM is named before the byte count.
    EXPECT_EQ(doc.GetResultText(), u"1 wide chars to 2 bytes");
    EXPECT_EQ(Read("e.txt"), "\xC3\xA9");
    doc.SetFlags(DOC_UTF8_BOM);
    EXPECT_TRUE(doc.SaveFile(path.c_str()));
    EXPECT_EQ(doc.GetResultText(), u"1 wide chars to UTF-8 BOM + 2 bytes");
}

TEST_F(FileIo, MissingFilesFailWithTheSystemMessage) {
    CXmlDocument doc(u"<keep/>");
    std::u16string missing = PathOf("missing.xml");
    EXPECT_FALSE(doc.LoadFile(missing.c_str()));
    EXPECT_FALSE(doc.GetResultText().empty());
    // The system message is kept on one line, and the failed load leaves the text held before in
    // place.
    EXPECT_EQ(doc.GetResultText().find(u'\n'), std::u16string::npos);
    EXPECT_EQ(doc.GetDocumentText(), u"<keep/>");
    std::u16string badDir = PathOf("no-such-dir/x.xml");
    // Saving into a directory that does not exist fails and also leaves a message.
    EXPECT_FALSE(doc.SaveFile(badDir.c_str()));
    EXPECT_FALSE(doc.GetResultText().empty());
}

TEST(Fixtures, CatalogInEveryEncoding) {
    for (const char* name : {"catalog.xml", "catalog-bom.xml", "catalog-utf16.xml"}) {
        SCOPED_TRACE(name);
        std::u16string path = Utf8ToU16(std::string(VANTREL_XML_FIXTURES "/") + name);
        CXmlDocument doc;
        ASSERT_TRUE(doc.LoadFile(path.c_str())) << testing::Narrow(doc.GetResultText());
        // Whatever each fixture's byte encoding, the loaded text's declaration reads UTF-8 in all
        // three.
        EXPECT_EQ(DeclaredEncoding(doc.GetDocumentText().c_str()), u"UTF-8");
        EXPECT_EQ(doc.FindElementText(u"/catalog/book/title"), u"Gr\u00F6\u00DFe & Gewicht");
        EXPECT_EQ(doc.FindElementText(u"//book[@id='b2']/title"), u"");
        doc.ResetPosition();
        EXPECT_TRUE(doc.FindElement(u"/catalog/book[@id='b2']"));
        EXPECT_TRUE(doc.FindChildElement(u"title"));
        EXPECT_EQ(doc.GetChildText(), u"<Tokyo> \u6771\u4EAC");
        EXPECT_EQ(doc.ElementCount(), 7);
    }
    CXmlDocument broken;
    std::u16string path = Utf8ToU16(VANTREL_XML_FIXTURES "/broken.xml");
    EXPECT_FALSE(broken.LoadFile(path.c_str()));
    // A failed parse appends its message to the load summary after a comma, with offsets into the
    // document text.
    EXPECT_EQ(broken.GetResultText(),
              u"68 bytes to 68 wide chars, End tag 'book' at offset 50 does not match start tag "
              u"'title' at offset 31");
}

TEST(DeclaredEncoding, ReadsTheLeadingDeclarationOnly) {
    EXPECT_EQ(DeclaredEncoding(u"<?xml version='1.0' encoding='UTF-8'?><r/>"), u"UTF-8");
    EXPECT_EQ(DeclaredEncoding(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"), u"ISO-8859-1");
    EXPECT_EQ(DeclaredEncoding(u"<?xml version='1.0'?><r/>"), u"");
    // An encoding attribute counts only inside a leading '<?xml' declaration, and only when that
    // declaration is closed. A null text gives an empty result.
    EXPECT_EQ(DeclaredEncoding(u"<r encoding='x'/>"), u"");
    EXPECT_EQ(DeclaredEncoding(u"<?xml encoding='x'"), u"");
    EXPECT_EQ(DeclaredEncoding(nullptr), u"");
}

#ifndef _WIN32
// XML files installed by Debian packages: well-formed, and navigable where their layout is known.
TEST(RealDocuments, DebianFilesParseAndNavigate) {
    // This file must load (ASSERT), while the iso-codes file below is checked only if it loads.
    CXmlDocument mime;
    ASSERT_TRUE(mime.LoadFile(u"/usr/share/mime/packages/freedesktop.org.xml"));
    ASSERT_TRUE(mime.FindElement(u"/mime-info/mime-type[@type='application/xml']"));
    // rfind with position 0 tests that the path starts with this prefix.
    EXPECT_EQ(mime.ElementPath(mime.MainPosition()).rfind(u"/mime-info/mime-type[", 0), 0u);
    EXPECT_TRUE(mime.FindChildElement(u"glob[@pattern='*.xml']"));
    mime.ResetPosition();
    int types = 0;
    mime.FindElement(u"mime-info");
    // Each successful FindChildElement moves the child position on, so the loop counts the root's
    // mime-type children.
    while (mime.FindChildElement(u"mime-type"))
        ++types;
    EXPECT_GT(types, 500);

    CXmlDocument iso;
    if (iso.LoadFile(u"/usr/share/xml/iso-codes/iso_639-3.xml")) {
        EXPECT_EQ(DeclaredEncoding(iso.GetDocumentText().c_str()), u"UTF-8");
        EXPECT_TRUE(iso.FindElement(u"//iso_639_3_entry[@id='deu']"));
        EXPECT_EQ(iso.GetAttribute(u"name"), u"German");
    }
    int checked = 0;
    for (const char* dir : {"/usr/share/xml", "/usr/share/X11/xkb/rules", "/usr/share/dbus-1"}) {
        std::error_code ec;
        // The error_code forms end the loop on a missing or unreadable directory instead of
        // throwing.
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Empty .xml files are skipped, because loading one reports 'Empty document'.
            if (it->path().extension() != ".xml" || fs::file_size(it->path()) == 0) continue;
            SCOPED_TRACE(it->path().string());
            CXmlDocument doc;
            EXPECT_TRUE(doc.LoadFile(it->path().u16string().c_str()))
                << testing::Narrow(doc.GetResultText());
            testing::CheckIndex(doc);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}
#endif

}  // namespace
}  // namespace xml
