// scale: the XML engine on very large documents. Writes one document into a temporary file, then
// times each step of its life and measures the resident memory each step adds at its peak:
//
//   parse     LoadFile of the UTF-8 file
//   navigate  every element visited depth first (FindChildElement / EnterElement / LeaveElement),
//             one attribute read where there is one
//   edit      a child element with an attribute added at the deepest point
//   copy      a copy of the edited document
//   save      SaveFile of the copy, read back: the same element count
//   destroy   both documents
//
// The parse's peak must stay within the index's bytes per element times the elements, 2 bytes per
// character of text and a small constant.
//
//   scale big|wide|deep|all [--small]
//     big    a 100 MB file of records with attributes, text and children
//     wide   16,777,215 elements under one root: with the document record, 256 full index segments
//     deep   1,000,000 elements, each inside the one before
//     --small  the same shapes at 1/64 of the size (the suite's pass)
// Exit status 0 when every check held, 1 when one failed, 2 for usage errors. Linux only: peaks
// come from /proc/self/status (VmHWM), reset before each step through /proc/self/clear_refs.
#include <unistd.h>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <vantrel/xml/xml_document.h>

using namespace xml;

namespace {

constexpr double kMB = 1024.0 * 1024.0;
constexpr int64_t kSlack = 16 << 20;  // allocator and stack beyond the document's own bytes

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Resident memory in bytes: the current size, or the peak since the last reset.
int64_t StatusBytes(const char* field) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen("/proc/self/status", "r"));
    char line[256];
    const size_t n = std::strlen(field);
    while (f && std::fgets(line, sizeof line, f.get())) {
        if (std::strncmp(line, field, n) == 0) return std::strtoll(line + n, nullptr, 10) * 1024;
    }
    return -1;
}

void ResetPeak() {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen("/proc/self/clear_refs", "w"));
    if (f) std::fputs("5", f.get());
}

// Writes the document in pieces: no copy of the whole text is ever held.
class Writer {
public:
    explicit Writer(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
    bool ok() const { return file_ != nullptr; }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void Put(const char* text, size_t n) {
        std::fwrite(text, 1, n, file_.get());
        bytes_ += static_cast<int64_t>(n);
    }
    bool Close() { return std::fclose(file_.release()) == 0; }
    int64_t bytes() const { return bytes_; }

private:
    std::unique_ptr<std::FILE, FileCloser> file_;
    int64_t bytes_ = 0;
};

// Records of three elements, about 100 bytes each, until `size` bytes are written.
int64_t WriteBig(Writer& w, int64_t size) {
    w.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data source='scale'>\n");
    int64_t elements = 1;
    char buffer[256];
    for (int64_t i = 0; w.bytes() < size - 16; ++i) {
        const int n =
            std::snprintf(buffer, sizeof buffer,
                          "<rec id='%" PRId64 "' kind='sample'><name>Record %" PRId64
                          " &amp; more</name><value unit='ms'>%" PRId64 "</value></rec>\n",
                          i, i, i * 7919 % 100000);
        w.Put(buffer, static_cast<size_t>(n));
        elements += 3;
    }
    w.Put("</data>\n");
    return elements;
}

int64_t WriteWide(Writer& w, int64_t elements) {
    w.Put("<r>");
    for (int64_t i = 1; i < elements; ++i)
        w.Put("<e/>");
    w.Put("</r>");
    return elements;
}

int64_t WriteDeep(Writer& w, int64_t depth) {
    for (int64_t i = 0; i < depth; ++i)
        w.Put("<d n='1'>");
    for (int64_t i = 0; i < depth; ++i)
        w.Put("</d>");
    return depth;
}

class Run {
public:
    Run(const char* name, bool small) : name_(name), small_(small) {}

    bool Go() {
        const std::string dir = std::filesystem::temp_directory_path().string();
        const std::string file = dir + "/scale-" + std::to_string(getpid()) + "-" + name_ + ".xml";
        const std::string saved = file + ".saved";
        const int64_t div = small_ ? 64 : 1;
        Writer w(file);
        if (!w.ok()) return Fail("cannot write " + file);
        int64_t elements = 0;
        if (std::strcmp(name_, "big") == 0) {
            elements = WriteBig(w, 100 * 1000 * 1000 / div);
        } else if (std::strcmp(name_, "wide") == 0) {
            elements = WriteWide(w, (int64_t{1} << 24) / div - 1);
        } else {
            elements = WriteDeep(w, 1000 * 1000 / div);
        }
        const int64_t bytes = w.bytes();
        if (!w.Close()) return Fail("cannot write " + file);
        std::printf("%-5s %" PRId64 " elements, %.1f MB of text\n", name_, elements, bytes / kMB);

        const std::u16string path16 = Utf8ToU16(file), saved16 = Utf8ToU16(saved);
        auto doc = std::make_unique<CXmlDocument>();
        std::unique_ptr<CXmlDocument> copy;
        bool good = true;

        const int64_t parsePeak = Step("parse", [&] { return doc->LoadFile(path16.c_str()); });
        good = good && Expect(doc->ElementCount() == elements, "parse indexed every element");
        // The text is ASCII: one UTF-16 unit per byte of the file.
        const int64_t bound =
            static_cast<int64_t>(sizeof(ElementRecord)) * (elements + 1) + 2 * bytes + kSlack;
        good = Expect(parsePeak <= bound, "parse peak " + Mb(parsePeak) + " within " + Mb(bound)) &&
               good;
        const int32_t records = doc->IndexCapacity();
        std::printf(
            "%-5s index     %d records in %d segments; parse peak %s of %s allowed (32 B per "
            "element + 2 B per character + 16 MB)\n",
            name_, records, (records + 0xFFFF) >> 16, Mb(parsePeak).c_str(), Mb(bound).c_str());

        Handle deepest = 0;
        int64_t visited = 0;
        Step("navigate", [&] {
            uint32_t deepestLevel = 0;
            std::u16string value;
            doc->ResetPosition();
            if (!doc->FindElement(nullptr)) return false;
            visited = 1;
            deepest = doc->MainPosition();
            for (;;) {
                if (doc->FindChildElement(nullptr)) {
                    doc->EnterElement();
                    ++visited;
                    doc->ReadAttribute(u"id", value) || doc->ReadAttribute(u"n", value);
                    // Levels are kept in 16 bits: the depth is counted, not read.
                    const uint32_t level = static_cast<uint32_t>(++depth_);
                    if (level > deepestLevel) {
                        deepestLevel = level;
                        deepest = doc->MainPosition();
                    }
                    continue;
                }
                if (!doc->LeaveElement()) break;
                --depth_;
            }
            return true;
        });
        good = Expect(visited == elements, "navigation visited every element") && good;

        Step("edit", [&] {
            doc->SetPosition(doc->Record(deepest)->parent, deepest, 0);
            if (!doc->AddElement(u"added", u"at the deepest point", WRITE_CHILD)) return false;
            const Handle added = doc->Record(doc->Record(deepest)->firstChild)->prev;
            return doc->SetAttribute(added, u"where", u"deepest");
        });
        good = Expect(doc->ElementCount() == elements + 1, "the edit added one element") && good;

        Step("copy", [&] {
            copy = std::make_unique<CXmlDocument>(*doc);
            return copy->ElementCount() == elements + 1 &&
                   copy->GetDocumentText().size() == doc->GetDocumentText().size();
        });
        Step("save", [&] { return copy->SaveFile(saved16.c_str()); });
        Step("destroy", [&] {
            doc.reset();
            copy.reset();
            return true;
        });
        {
            CXmlDocument reread;
            good = Expect(reread.LoadFile(saved16.c_str()) && reread.ElementCount() == elements + 1,
                          "the saved file reads back with the added element") &&
                   good;
        }
        std::filesystem::remove(file);
        std::filesystem::remove(saved);
        return good && failed_ == 0;
    }

private:
    // Runs one step; prints its time and the resident memory it added at its peak.
    int64_t Step(const char* step, const std::function<bool()>& body) {
        const int64_t before = StatusBytes("VmRSS:");
        ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = body();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int64_t peak = StatusBytes("VmHWM:") - before;
        std::printf("%-5s %-9s %8.3f s  peak +%9s%s\n", name_, step, seconds, Mb(peak).c_str(),
                    ok ? "" : "  FAILED");
        std::fflush(stdout);
        if (!ok) ++failed_;
        return peak;
    }

    bool Expect(bool held, const std::string& what) {
        if (!held) {
            std::printf("%-5s check FAILED: %s\n", name_, what.c_str());
            ++failed_;
        }
        return held;
    }

    bool Fail(const std::string& why) {
        std::printf("%-5s %s\n", name_, why.c_str());
        return false;
    }

    static std::string Mb(int64_t bytes) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f MB", bytes / kMB);
        return text;
    }

    const char* name_;
    bool small_;
    int64_t depth_ = 0;
    int failed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    bool small = false;
    const char* which = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            small = true;
        } else if (!which &&
                   (std::strcmp(argv[i], "big") == 0 || std::strcmp(argv[i], "wide") == 0 ||
                    std::strcmp(argv[i], "deep") == 0 || std::strcmp(argv[i], "all") == 0)) {
            which = argv[i];
        } else {
            std::fprintf(stderr, "usage: scale big|wide|deep|all [--small]\n");
            return 2;
        }
    }
    if (!which) {
        std::fprintf(stderr, "usage: scale big|wide|deep|all [--small]\n");
        return 2;
    }
    bool good = true;
    for (const char* name : {"big", "wide", "deep"}) {
        if (std::strcmp(which, "all") != 0 && std::strcmp(which, name) != 0) continue;
        good = Run(name, small).Go() && good;
    }
    std::printf(good ? "scale: every check held\n" : "scale: checks FAILED\n");
    return good ? 0 : 1;
}
