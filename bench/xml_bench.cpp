// Parsing throughput of the XML engine against pugixml, tinyxml2 and libxml2 on the same content.
//
// Every engine parses the same document: this engine from an in-memory UTF-16 text, the others
// from the UTF-8 bytes of that text. Throughput is counted in input characters (UTF-16 code
// units) per second for all of them, so the figures compare directly. After the run a table
// gives each engine's throughput, its ratio to pugixml, and this engine's index memory.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <tinyxml2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "xml/xml_document.h"

namespace {

struct Document {
    std::string name;
    std::u16string text;
    std::string utf8;
};

std::vector<Document>& Documents() {
    static std::vector<Document> documents;
    return documents;
}

std::string Repeat(const std::string& head, const std::string& unit, const std::string& tail,
                   size_t size) {
    std::string out = head;
    out.reserve(size + unit.size() + tail.size());
    for (size_t i = 0; out.size() < size; ++i) {
        std::string piece = unit;
        std::string number = std::to_string(i);
        for (size_t at; (at = piece.find('#')) != std::string::npos;)
            piece.replace(at, 1, number);
        out += piece;
    }
    return out + tail;
}

std::string AttributeHeavy(size_t size) {
    return Repeat(
        "<?xml version=\"1.0\"?>\n<items>\n",
        "  <item id=\"#\" name=\"item-#\" kind='alpha' value=\"3.14159\" enabled=\"true\" "
        "owner=\"someone@example.com\" note=\"a &amp; b\"/>\n",
        "</items>\n", size);
}

std::string TextHeavy(size_t size) {
    return Repeat(
        "<?xml version=\"1.0\"?>\n<book>\n",
        "  <para n=\"#\">Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
        "eiusmod tempor incididunt ut labore et dolore magna aliqua. Ut enim ad minim "
        "veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo "
        "consequat &amp; duis aute irure dolor in reprehenderit in voluptate velit esse "
        "cillum dolore eu fugiat nulla pariatur. Excepteur sint occaecat cupidatat non "
        "proident, sunt in culpa qui officia deserunt mollit anim id est laborum.</para>\n",
        "</book>\n", size);
}

std::string DeeplyNested(size_t size) {
    std::string open, close;
    for (int i = 0; i < 96; ++i) {  // tinyxml2 refuses 100 levels and more
        open += "<level d=\"" + std::to_string(i) + "\">";
        close = "</level>" + close;
    }
    return Repeat("<?xml version=\"1.0\"?>\n<tree>\n", open + "leaf #" + close + "\n", "</tree>\n",
                  size);
}

void AddDocument(const std::string& name, const std::string& utf8) {
    Documents().push_back({name, xml::Utf8ToU16(utf8), utf8});
}

void AddFile(const std::string& name, const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "note: %s not found, skipped\n", path);
        return;
    }
    AddDocument(name, std::string(std::istreambuf_iterator<char>(in), {}));
}

void SetCounters(benchmark::State& state, const Document& doc) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.text.size()));
}

// A fresh document per parse, as for the peers: its text buffer and index are allocated anew.
void ParseVantrel(benchmark::State& state, const Document* doc) {
    for (auto _ : state) {
        xml::CXmlDocument parsed(doc->text);
        if (!parsed.CheckWellFormed()) state.SkipWithError("not well-formed");
        benchmark::DoNotOptimize(parsed);
    }
    xml::CXmlDocument parsed(doc->text);
    SetCounters(state, *doc);
    state.counters["elements"] = parsed.ElementCount();
    state.counters["index_bytes_per_element"] = static_cast<double>(parsed.IndexCapacity()) *
                                                sizeof(xml::ElementRecord) /
                                                std::max(1, parsed.ElementCount());
}

// The same document object parsed again and again: its text buffer and index are reused, as
// when a program keeps one document and loads text after text into it.
void ParseVantrelReused(benchmark::State& state, const Document* doc) {
    xml::CXmlDocument parsed;
    for (auto _ : state) {
        bool ok = parsed.SetDocumentText(doc->text);
        benchmark::DoNotOptimize(ok);
    }
    SetCounters(state, *doc);
}

void ParsePugixml(benchmark::State& state, const Document* doc) {
    for (auto _ : state) {
        pugi::xml_document parsed;
        pugi::xml_parse_result result = parsed.load_buffer(doc->utf8.data(), doc->utf8.size());
        if (!result) state.SkipWithError(result.description());
        benchmark::DoNotOptimize(parsed);
    }
    SetCounters(state, *doc);
}

void ParseTinyxml2(benchmark::State& state, const Document* doc) {
    for (auto _ : state) {
        tinyxml2::XMLDocument parsed;
        if (parsed.Parse(doc->utf8.data(), doc->utf8.size()) != tinyxml2::XML_SUCCESS)
            state.SkipWithError(parsed.ErrorStr());
        benchmark::DoNotOptimize(parsed);
    }
    SetCounters(state, *doc);
}

void ParseLibxml2(benchmark::State& state, const Document* doc) {
    for (auto _ : state) {
        xmlDocPtr parsed = xmlReadMemory(doc->utf8.data(), static_cast<int>(doc->utf8.size()),
                                         nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
        if (parsed == nullptr) state.SkipWithError("libxml2 failed");
        xmlFreeDoc(parsed);
    }
    SetCounters(state, *doc);
}

// LoadFile of a UTF-8 file: reading, decoding and parsing together.
std::string g_utf8File;

void LoadFileVantrel(benchmark::State& state, const Document* doc) {
    std::u16string path = std::filesystem::path(g_utf8File).u16string();
    for (auto _ : state) {
        xml::CXmlDocument loaded;
        if (!loaded.LoadFile(path.c_str())) state.SkipWithError("LoadFile failed");
        benchmark::DoNotOptimize(loaded);
    }
    SetCounters(state, *doc);
}

void LoadFilePugixml(benchmark::State& state, const Document* doc) {
    for (auto _ : state) {
        pugi::xml_document loaded;
        if (!loaded.load_file(g_utf8File.c_str())) state.SkipWithError("load_file failed");
        benchmark::DoNotOptimize(loaded);
    }
    SetCounters(state, *doc);
}

// Collects every run for the closing table while the console shows the usual output.
class TableReporter : public benchmark::ConsoleReporter {
public:
    struct Row {
        double charsPerSecond = 0;
        double bytesPerElement = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With repetitions the best run stands for the benchmark: on a shared machine the
            // fastest repetition is the one least disturbed.
            if (run.run_type == Run::RT_Aggregate) continue;
            Row row;
            auto items = run.counters.find("items_per_second");
            if (items != run.counters.end()) row.charsPerSecond = items->second;
            auto memory = run.counters.find("index_bytes_per_element");
            if (memory != run.counters.end()) row.bytesPerElement = memory->second;
            Row& best = rows_[run.run_name.str()];
            if (row.charsPerSecond > best.charsPerSecond) best = row;
        }
    }
    void PrintTable() const {
        // "reused": this engine parsing into one document kept across parses.
        const char* engines[] = {"vantrel", "pugixml", "tinyxml2", "libxml2", "reused"};
        std::printf("\n%-22s %10s", "document (Mchars/s)", "chars");
        for (const char* e : engines)
            std::printf(" %10s", e);
        std::printf(" %9s %9s\n", "vs pugi", "idx B/el");
        // vs pugi: this engine with a fresh document per parse, as the peers.
        auto print = [&](const std::string& kind, const Document& doc, int engineCount) {
            std::printf("%-22s %10zu", doc.name.c_str(), doc.text.size());
            double pugi = 0, ours = 0, memory = 0;
            for (int i = 0; i < 5; ++i) {
                auto it = rows_.find(kind + "/" + engines[i] + "/" + doc.name);
                bool shown = i < engineCount;
                if (!shown || it == rows_.end()) {
                    std::printf(" %10s", "-");
                    continue;
                }
                std::printf(" %10.1f", it->second.charsPerSecond / 1e6);
                if (i == 0) ours = it->second.charsPerSecond, memory = it->second.bytesPerElement;
                if (i == 1) pugi = it->second.charsPerSecond;
            }
            if (pugi > 0 && ours > 0)
                std::printf(" %8.2fx", ours / pugi);
            else
                std::printf(" %9s", "-");
            if (memory > 0)
                std::printf(" %9.1f\n", memory);
            else
                std::printf(" %9s\n", "-");
        };
        for (const Document& doc : Documents())
            print("Parse", doc, 5);
        std::printf("LoadFile of a UTF-8 file:\n");
        for (const Document& doc : Documents())
            if (rows_.count("LoadFile/vantrel/" + doc.name)) print("LoadFile", doc, 2);
    }

private:
    std::map<std::string, Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
    AddDocument("attributes-1MB", AttributeHeavy(1 << 20));
    AddDocument("text-1MB", TextHeavy(1 << 20));
    AddDocument("nested-1MB", DeeplyNested(1 << 20));
    AddDocument("attributes-32MB", AttributeHeavy(32 << 20));
    AddDocument("text-32MB", TextHeavy(32 << 20));
    AddDocument("nested-32MB", DeeplyNested(32 << 20));
    AddFile("freedesktop-mime", "/usr/share/mime/packages/freedesktop.org.xml");
    AddFile("iso-639-3", "/usr/share/xml/iso-codes/iso_639-3.xml");
    AddFile("xkb-evdev", "/usr/share/X11/xkb/rules/evdev.xml");

    for (const Document& doc : Documents()) {
        benchmark::RegisterBenchmark(("Parse/vantrel/" + doc.name).c_str(), ParseVantrel, &doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Parse/reused/" + doc.name).c_str(), ParseVantrelReused, &doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Parse/pugixml/" + doc.name).c_str(), ParsePugixml, &doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Parse/tinyxml2/" + doc.name).c_str(), ParseTinyxml2, &doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Parse/libxml2/" + doc.name).c_str(), ParseLibxml2, &doc)
            ->Unit(benchmark::kMillisecond);
    }
    // The UTF-8 file for LoadFile: the 1 MB attribute document written to a temporary file.
    const Document& fileDoc = Documents()[0];
    g_utf8File = (std::filesystem::temp_directory_path() / "xml-bench-load.xml").string();
    std::ofstream(g_utf8File, std::ios::binary) << fileDoc.utf8;
    benchmark::RegisterBenchmark(("LoadFile/vantrel/" + fileDoc.name).c_str(), LoadFileVantrel,
                                 &fileDoc)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("LoadFile/pugixml/" + fileDoc.name).c_str(), LoadFilePugixml,
                                 &fileDoc)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    std::filesystem::remove(g_utf8File);
    xmlCleanupParser();
    benchmark::Shutdown();
    return 0;
}
