// Parsing throughput of the XML engine against pugixml, RapidXML, tinyxml2 and libxml2 on the same
// content.
//
// Every engine parses the same document: this engine from an in-memory UTF-16 text, the others
// from the UTF-8 bytes of that text. Throughput is counted in input characters (UTF-16 code
// units) per second for all of them, so the figures compare directly. After the run a table
// gives each engine's throughput, its ratios to pugixml and RapidXML, and the heap this engine and
// pugixml take: the peak while parsing a fresh document, and what the parsed document holds.
//
// Heap is counted by heap_count.cpp: its operator new / delete, the engine's own malloc-family
// calls (linked with --wrap), and the counting malloc / free pugixml is given.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <rapidxml/rapidxml.hpp>
#include <string>
#include <vector>

#include <vantrel/xml/xml_document.h>
#include "heap_count.h"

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

// The same numbers on every run, so every run parses the same generated documents.
class Numbers {
public:
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    double Uniform(double low, double high) {
        return low + (high - low) * static_cast<double>(Next()) / static_cast<double>(1 << 24);
    }
    std::string Fixed(double low, double high, int decimals) {
        return Decimal(Uniform(low, high), decimals);
    }
    static std::string Decimal(double value, int decimals) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return text;
    }
    std::string Colour() {
        char text[8];
        std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(Next() & 0xFFFFFF));
        return text;
    }

private:
    uint32_t state_ = 20240611;
};

// A drawing as editors save it: gradients in <defs>, then transformed groups of paths with long
// path data, circles and short labels, some groups nested.
std::string Svg(size_t size) {
    Numbers r;
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "version=\"1.1\" width=\"2000\" height=\"2000\" viewBox=\"0 0 2000 2000\">\n"
        "  <title>Generated drawing</title>\n  <defs>\n";
    constexpr int kGradients = 24;
    for (int i = 0; i < kGradients; ++i) {
        std::string id = "grad-" + std::to_string(i);
        if (i % 3 == 2)
            out += "    <radialGradient id=\"" + id + "\" cx=\"50%\" cy=\"50%\" r=\"" +
                   std::to_string(30 + r.Below(40)) + "%\" fx=\"40%\" fy=\"40%\">\n";
        else
            out += "    <linearGradient id=\"" + id + "\" x1=\"0%\" y1=\"0%\" x2=\"" +
                   std::to_string(r.Below(101)) + "%\" y2=\"100%\" " +
                   "gradientUnits=\"objectBoundingBox\">\n";
        for (int stop = 0, stops = 2 + r.Below(3); stop < stops; ++stop)
            out += "      <stop offset=\"" + std::to_string(stop * 100 / (stops - 1)) +
                   "%\" stop-color=\"" + r.Colour() + "\" stop-opacity=\"" + r.Fixed(0.3, 1, 2) +
                   "\"/>\n";
        out += i % 3 == 2 ? "    </radialGradient>\n" : "    </linearGradient>\n";
    }
    out += "  </defs>\n";
    auto path = [&](const std::string& indent, int n) {
        std::string d = "M" + r.Fixed(0, 400, 2) + "," + r.Fixed(0, 400, 2);
        for (int k = 0, segments = 8 + r.Below(40); k < segments; ++k) {
            switch (r.Below(4)) {
                case 0:
                    d += " L" + r.Fixed(0, 400, 2) + "," + r.Fixed(0, 400, 2);
                    break;
                case 1:
                    d += " Q" + r.Fixed(0, 400, 2) + "," + r.Fixed(0, 400, 2) + " " +
                         r.Fixed(0, 400, 2) + "," + r.Fixed(0, 400, 2);
                    break;
                default:
                    d += " C" + r.Fixed(0, 400, 3) + "," + r.Fixed(0, 400, 3) + " " +
                         r.Fixed(0, 400, 3) + "," + r.Fixed(0, 400, 3) + " " + r.Fixed(0, 400, 3) +
                         "," + r.Fixed(0, 400, 3);
            }
        }
        out += indent + "<path id=\"p" + std::to_string(n) + "\" d=\"" + d +
               " Z\" fill=\"url(#grad-" + std::to_string(r.Below(kGradients)) + ")\" stroke=\"" +
               r.Colour() + "\" stroke-width=\"" + r.Fixed(0.5, 3, 1) +
               "\" stroke-linejoin=\"round\"/>\n";
    };
    for (int g = 0, paths = 0; out.size() < size; ++g) {
        out += "  <g id=\"layer-" + std::to_string(g) + "\" transform=\"translate(" +
               r.Fixed(0, 1600, 1) + "," + r.Fixed(0, 1600, 1) + ") rotate(" +
               r.Fixed(-180, 180, 1) + ")\" opacity=\"" + r.Fixed(0.5, 1, 2) + "\">\n";
        for (int k = 0, n = 2 + r.Below(4); k < n; ++k)
            path("    ", paths++);
        for (int k = 0, n = 1 + r.Below(5); k < n; ++k)
            out += "    <circle cx=\"" + r.Fixed(0, 400, 1) + "\" cy=\"" + r.Fixed(0, 400, 1) +
                   "\" r=\"" + r.Fixed(1, 30, 1) + "\" fill=\"" + r.Colour() + "\"/>\n";
        if (g % 4 == 0) {
            out += "    <g transform=\"matrix(" + r.Fixed(-1, 1, 3) + "," + r.Fixed(-1, 1, 3) +
                   "," + r.Fixed(-1, 1, 3) + "," + r.Fixed(-1, 1, 3) + "," + r.Fixed(0, 50, 1) +
                   "," + r.Fixed(0, 50, 1) + ")\">\n";
            path("      ", paths++);
            out += "      <use xlink:href=\"#p" + std::to_string(r.Below(paths)) +
                   "\" transform=\"scale(0.5)\"/>\n    </g>\n";
        }
        out += "    <text x=\"" + r.Fixed(0, 400, 1) + "\" y=\"" + r.Fixed(0, 400, 1) +
               "\" font-family=\"DejaVu Sans\" font-size=\"12\">" +
               (g % 10 == 0 ? "A &amp; B " : "Node ") + std::to_string(g) + "</text>\n  </g>\n";
    }
    return out + "</svg>\n";
}

// A spreadsheet's content.xml as office suites write it: namespaced throughout, automatic
// styles first, then sheets of rows whose cells carry typed values beside their shown text, runs
// of empty cells folded with number-columns-repeated, and a repeated blank row closing a sheet.
std::string OdsContent(size_t size) {
    Numbers r;
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
        "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
        "office:version=\"1.3\">"
        "<office:scripts/>"
        "<office:font-face-decls><style:font-face style:name=\"Liberation Sans\" "
        "svg:font-family=\"&apos;Liberation Sans&apos;\" style:font-family-generic=\"swiss\" "
        "style:font-pitch=\"variable\"/></office:font-face-decls>"
        "<office:automatic-styles>"
        "<style:style style:name=\"co1\" style:family=\"table-column\">"
        "<style:table-column-properties fo:break-before=\"auto\" "
        "style:column-width=\"1.2in\"/></style:style>"
        "<style:style style:name=\"co2\" style:family=\"table-column\">"
        "<style:table-column-properties fo:break-before=\"auto\" "
        "style:column-width=\"0.889in\"/></style:style>"
        "<style:style style:name=\"ro1\" style:family=\"table-row\">"
        "<style:table-row-properties style:row-height=\"0.178in\" fo:break-before=\"auto\" "
        "style:use-optimal-row-height=\"true\"/></style:style>"
        "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"Default\">"
        "<style:table-properties table:display=\"true\" style:writing-mode=\"lr-tb\"/>"
        "</style:style>"
        "<number:number-style style:name=\"N2\"><number:number number:decimal-places=\"2\" "
        "number:min-decimal-places=\"2\" number:min-integer-digits=\"1\"/></number:number-style>"
        "<number:date-style style:name=\"N36\"><number:year number:style=\"long\"/>"
        "<number:text>-</number:text><number:month number:style=\"long\"/>"
        "<number:text>-</number:text><number:day number:style=\"long\"/></number:date-style>"
        "<style:style style:name=\"ce1\" style:family=\"table-cell\" "
        "style:parent-style-name=\"Default\" style:data-style-name=\"N2\"/>"
        "<style:style style:name=\"ce2\" style:family=\"table-cell\" "
        "style:parent-style-name=\"Default\" style:data-style-name=\"N36\"/>"
        "<style:style style:name=\"ce3\" style:family=\"table-cell\" "
        "style:parent-style-name=\"Default\"><style:text-properties fo:font-weight=\"bold\"/>"
        "</style:style>"
        "</office:automatic-styles>"
        "<office:body><office:spreadsheet>";
    constexpr int kColumns = 10, kRowsPerSheet = 2500;
    const char* headers[] = {"Date",    "Channel", "Min",  "Max",       "Mean",
                             "Std dev", "Samples", "Rate", "Min + Max", "Note"};
    for (int sheet = 1; out.size() < size; ++sheet) {
        out += "<table:table table:name=\"Sheet" + std::to_string(sheet) +
               "\" table:style-name=\"ta1\">"
               "<table:table-column table:style-name=\"co1\" "
               "table:default-cell-style-name=\"ce2\"/>"
               "<table:table-column table:style-name=\"co2\" table:number-columns-repeated=\"" +
               std::to_string(kColumns - 1) + "\" table:default-cell-style-name=\"Default\"/>";
        out += "<table:table-row table:style-name=\"ro1\">";
        for (const char* header : headers)
            out += std::string("<table:table-cell table:style-name=\"ce3\" ") +
                   "office:value-type=\"string\" calcext:value-type=\"string\"><text:p>" + header +
                   "</text:p></table:table-cell>";
        out += "</table:table-row>";
        for (int row = 2; row <= kRowsPerSheet + 1 && out.size() < size; ++row) {
            const std::string n = std::to_string(row);
            char date[24];
            std::snprintf(date, sizeof date, "2024-%02d-%02d", 1 + row / 28 % 12, 1 + row % 28);
            out += std::string("<table:table-row table:style-name=\"ro1\">") +
                   "<table:table-cell table:style-name=\"ce2\" office:value-type=\"date\" "
                   "office:date-value=\"" +
                   date + "\" calcext:value-type=\"date\"><text:p>" + date +
                   "</text:p></table:table-cell>"
                   "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
                   "<text:p>CH" +
                   std::to_string(r.Below(16)) + "</text:p></table:table-cell>";
            double values[6] = {};
            for (int column = 0; column < 6; ++column) {
                // Blank stretches, as in sheets filled by hand.
                if (r.Below(8) == 0) {
                    int run = 1 + r.Below(6 - column);
                    out += run == 1 ? "<table:table-cell/>"
                                    : "<table:table-cell table:number-columns-repeated=\"" +
                                          std::to_string(run) + "\"/>";
                    column += run - 1;
                    continue;
                }
                values[column] = r.Uniform(-500, 500);
                out +=
                    "<table:table-cell table:style-name=\"ce1\" office:value-type=\"float\" "
                    "office:value=\"" +
                    Numbers::Decimal(values[column], 9) +
                    "\" calcext:value-type=\"float\"><text:p>" +
                    Numbers::Decimal(values[column], 2) + "</text:p></table:table-cell>";
            }
            const double sum = values[0] + values[1];
            out += "<table:table-cell table:style-name=\"ce1\" table:formula=\"of:=[.C" + n +
                   "]+[.D" + n + "]\" office:value-type=\"float\" office:value=\"" +
                   Numbers::Decimal(sum, 9) + "\" calcext:value-type=\"float\"><text:p>" +
                   Numbers::Decimal(sum, 2) + "</text:p></table:table-cell>";
            if (row % 50 == 0)
                out +=
                    "<table:table-cell office:value-type=\"string\" "
                    "calcext:value-type=\"string\"><text:p>checked &amp; signed</text:p>"
                    "</table:table-cell>";
            out += "</table:table-row>";
        }
        out +=
            "<table:table-row table:style-name=\"ro1\" table:number-rows-repeated=\"1045000\">"
            "<table:table-cell table:number-columns-repeated=\"" +
            std::to_string(kColumns) + "\"/></table:table-row></table:table>";
    }
    return out +
           "<table:named-expressions/></office:spreadsheet></office:body>"
           "</office:document-content>\n";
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

// The heap one parse takes beside what was live before it: the peak while parsing, and what the
// parsed document still holds. Used on a parse of its own after the timed loop.
class HeapWatch {
public:
    HeapWatch() : before_(heap::Live()) { heap::ResetPeak(); }
    double Peak() const { return Since(heap::Peak()); }
    double Held() const { return Since(heap::Live()); }

private:
    double Since(size_t now) const {
        return now > before_ ? static_cast<double>(now - before_) : 0;
    }
    size_t before_;
};

// The peak counts the document's own copy of the text (or the text decoded from the file), the
// index and the parser's working memory; the caller's text is live before and not counted.
void VantrelMemory(benchmark::State& state, const xml::CXmlDocument& parsed, const HeapWatch& watch,
                   const Document& doc) {
    state.counters["elements"] = parsed.ElementCount();
    state.counters["peak_bytes_per_char"] = watch.Peak() / static_cast<double>(doc.text.size());
    state.counters["index_bytes_per_element"] = static_cast<double>(parsed.IndexCapacity()) *
                                                sizeof(xml::ElementRecord) /
                                                std::max(1, parsed.ElementCount());
}

int64_t CountElements(const pugi::xml_node& node) {
    int64_t n = node.type() == pugi::node_element ? 1 : 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        n += CountElements(child);
    return n;
}

// Per element, everything pugixml's allocator still holds for the document: its copy of the text
// (converted to UTF-8 if it was not), which the names and values point into, and its node and
// attribute pages. The text is counted in, unlike this engine's idx B/el, as pugixml cannot
// work without it.
void PugixmlMemory(benchmark::State& state, const pugi::xml_document& parsed,
                   const HeapWatch& watch, const Document& doc) {
    const int64_t elements = CountElements(parsed);
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["peak_bytes_per_char"] = watch.Peak() / static_cast<double>(doc.text.size());
    state.counters["heap_bytes_per_element"] =
        watch.Held() / static_cast<double>(std::max<int64_t>(1, elements));
}

// One fresh parse by each engine, as the timed loops and the counted parses (CountMode) run it:
// nullptr, or what went wrong. Each document's text buffer and index are allocated anew.
const char* ParseOnceVantrel(const Document& doc) {
    xml::CXmlDocument parsed(doc.text);
    return parsed.CheckWellFormed() ? nullptr : "not well-formed";
}

const char* ParseOncePugixml(const Document& doc) {
    pugi::xml_document parsed;
    pugi::xml_parse_result result = parsed.load_buffer(doc.utf8.data(), doc.utf8.size());
    return result ? nullptr : result.description();
}

// RapidXML parses in place: each parse gets a fresh copy of the bytes in new memory, as
// pugixml's load_buffer makes one and as the document under test allocates its text.
const char* ParseOnceRapidxml(const Document& doc) {
    const size_t size = doc.utf8.size();
    std::unique_ptr<char[]> bytes(new char[size + 1]);
    std::memcpy(bytes.get(), doc.utf8.data(), size);
    bytes[size] = 0;
    rapidxml::xml_document<> parsed;
    try {
        parsed.parse<0>(bytes.get());
    } catch (const rapidxml::parse_error& e) {
        return e.what();
    }
    return nullptr;
}

template <const char* (*ParseOnce)(const Document&)>
void TimeParses(benchmark::State& state, const Document& doc) {
    for (auto _ : state)
        if (const char* error = ParseOnce(doc)) {
            state.SkipWithError(error);
            break;
        }
    SetCounters(state, doc);
}

void ParseVantrel(benchmark::State& state, const Document* doc) {
    TimeParses<ParseOnceVantrel>(state, *doc);
    HeapWatch watch;
    xml::CXmlDocument parsed(doc->text);
    VantrelMemory(state, parsed, watch, *doc);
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
    TimeParses<ParseOncePugixml>(state, *doc);
    HeapWatch watch;
    pugi::xml_document parsed;
    parsed.load_buffer(doc->utf8.data(), doc->utf8.size());
    PugixmlMemory(state, parsed, watch, *doc);
}

void ParseRapidxml(benchmark::State& state, const Document* doc) {
    TimeParses<ParseOnceRapidxml>(state, *doc);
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

// LoadFile: reading, decoding and parsing together, from one of the documents written to a
// temporary file as UTF-8 or as UTF-16LE with a byte-order mark.
struct LoadCase {
    std::string key;    // in the benchmark's name
    std::string label;  // in the table
    std::string path;
    const Document* doc;
};

std::vector<LoadCase>& LoadCases() {
    static std::vector<LoadCase> cases;
    return cases;
}

void LoadFileVantrel(benchmark::State& state, const LoadCase* file) {
    std::u16string path = std::filesystem::path(file->path).u16string();
    for (auto _ : state) {
        xml::CXmlDocument loaded;
        if (!loaded.LoadFile(path.c_str())) state.SkipWithError("LoadFile failed");
        benchmark::DoNotOptimize(loaded);
    }
    SetCounters(state, *file->doc);
    HeapWatch watch;
    xml::CXmlDocument loaded;
    if (!loaded.LoadFile(path.c_str())) state.SkipWithError("LoadFile failed");
    VantrelMemory(state, loaded, watch, *file->doc);
}

void LoadFilePugixml(benchmark::State& state, const LoadCase* file) {
    for (auto _ : state) {
        pugi::xml_document loaded;
        if (!loaded.load_file(file->path.c_str())) state.SkipWithError("load_file failed");
        benchmark::DoNotOptimize(loaded);
    }
    SetCounters(state, *file->doc);
    HeapWatch watch;
    pugi::xml_document loaded;
    loaded.load_file(file->path.c_str());
    PugixmlMemory(state, loaded, watch, *file->doc);
}

// Collects every run for the closing table while the console shows the usual output.
class TableReporter : public benchmark::ConsoleReporter {
public:
    struct Row {
        double charsPerSecond = 0;
        double peakPerChar = 0;
        double bytesPerElement = 0;  // this engine's index; all of pugixml's heap
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With repetitions the best run stands for the benchmark: on a shared machine the
            // fastest repetition is the one least disturbed.
            if (run.run_type == Run::RT_Aggregate) continue;
            auto counter = [&](const char* name) {
                auto it = run.counters.find(name);
                return it != run.counters.end() ? it->second.value : 0.0;
            };
            Row row;
            row.charsPerSecond = counter("items_per_second");
            row.peakPerChar = counter("peak_bytes_per_char");
            row.bytesPerElement =
                counter("index_bytes_per_element") + counter("heap_bytes_per_element");
            Row& best = rows_[run.run_name.str()];
            if (row.charsPerSecond > best.charsPerSecond) best = row;
        }
    }
    void PrintTable() const {
        // "reused": this engine parsing into one document kept across parses.
        const char* engines[] = {"vantrel", "pugixml", "rapidxml", "tinyxml2", "libxml2", "reused"};
        std::printf("\n%-22s %10s %65s %9s %9s %-27s %s\n", "", "", "", "", "",
                    " ------ peak B/char ------", "--- B/element ---");
        std::printf("%-22s %10s", "document (Mchars/s)", "chars");
        for (const char* e : engines)
            std::printf(" %10s", e);
        std::printf(" %9s %9s %9s %9s %7s %9s %9s\n", "vs pugi", "vs rapid", "vantrel", "pugixml",
                    "ratio", "idx B/el", "pugi B/el");
        // vs pugi, vs rapid: this engine with a fresh document per parse, as the peers. ratio:
        // this engine's peak over pugixml's.
        auto print = [&](const std::string& kind, const std::string& key, const std::string& label,
                         size_t chars, int engineCount) {
            std::printf("%-22s %10zu", label.c_str(), chars);
            Row ours, pugi, rapid;
            for (int i = 0; i < 6; ++i) {
                auto it = rows_.find(kind + "/" + engines[i] + "/" + key);
                bool shown = i < engineCount;
                if (!shown || it == rows_.end()) {
                    std::printf(" %10s", "-");
                    continue;
                }
                std::printf(" %10.1f", it->second.charsPerSecond / 1e6);
                if (i == 0) ours = it->second;
                if (i == 1) pugi = it->second;
                if (i == 2) rapid = it->second;
            }
            auto column = [](double value, const char* format, int width) {
                if (value > 0)
                    std::printf(format, value);
                else
                    std::printf(" %*s", width, "-");
            };
            column(pugi.charsPerSecond > 0 ? ours.charsPerSecond / pugi.charsPerSecond : 0,
                   " %8.2fx", 9);
            column(rapid.charsPerSecond > 0 ? ours.charsPerSecond / rapid.charsPerSecond : 0,
                   " %8.2fx", 9);
            column(ours.peakPerChar, " %9.2f", 9);
            column(pugi.peakPerChar, " %9.2f", 9);
            column(pugi.peakPerChar > 0 ? ours.peakPerChar / pugi.peakPerChar : 0, " %6.2fx", 7);
            column(ours.bytesPerElement, " %9.1f", 9);
            column(pugi.bytesPerElement, " %9.1f", 9);
            std::printf("\n");
        };
        for (const Document& doc : Documents())
            print("Parse", doc.name, doc.name, doc.text.size(), 6);
        std::printf("LoadFile (UTF-8 file; UTF-16LE file with byte-order mark):\n");
        for (const LoadCase& file : LoadCases())
            if (rows_.count("LoadFile/vantrel/" + file.key))
                print("LoadFile", file.key, file.label, file.doc->text.size(), 2);
    }

private:
    std::map<std::string, Row> rows_;
};

const Document& FindDocument(const std::string& name) {
    for (const Document& doc : Documents())
        if (doc.name == name) return doc;
    std::fprintf(stderr, "no document %s\n", name.c_str());
    std::exit(1);
}

// Named after the process, as another run may be writing its files in the same directory.
std::string WriteTemporary(const std::string& name, const std::string& bytes) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("xml-bench-" + std::to_string(getpid()) + "-" + name))
                           .string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string Utf16LeWithMark(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + 2 * text.size());
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

}  // namespace

// The documents of the table, generated or read from files the system ships, in its order.
struct Source {
    const char* name;
    std::string (*generate)(size_t);
    size_t size;
    const char* path;
};
constexpr Source kSources[] = {
    {"attributes-1MB", AttributeHeavy, 1 << 20, nullptr},
    {"text-1MB", TextHeavy, 1 << 20, nullptr},
    {"nested-1MB", DeeplyNested, 1 << 20, nullptr},
    {"attributes-32MB", AttributeHeavy, 32 << 20, nullptr},
    {"text-32MB", TextHeavy, 32 << 20, nullptr},
    {"nested-32MB", DeeplyNested, 32 << 20, nullptr},
    {"svg-4MB", Svg, 4 << 20, nullptr},
    {"ods-content-4MB", OdsContent, 4 << 20, nullptr},
    {"freedesktop-mime", nullptr, 0, "/usr/share/mime/packages/freedesktop.org.xml"},
    {"iso-639-3", nullptr, 0, "/usr/share/xml/iso-codes/iso_639-3.xml"},
    {"xkb-evdev", nullptr, 0, "/usr/share/X11/xkb/rules/evdev.xml"},
};

void AddSource(const Source& source) {
    if (source.generate != nullptr)
        AddDocument(source.name, source.generate(source.size));
    else
        AddFile(source.name, source.path);
}

// The parses whose instructions scripts/instructions counts: callgrind collects inside this
// function only, so that making the document and the process's start stay out of the count.
[[gnu::noinline]] bool CountedParses(const char* (*parseOnce)(const Document&), const Document& doc,
                                     int passes) {
    bool ok = true;
    for (int i = 0; i < passes; ++i)
        ok = parseOnce(doc) == nullptr && ok;
    return ok;
}

// xml_bench --count DOCUMENT ENGINE PASSES: the parses alone, then a line with the document's
// elements and units, for scripts/instructions.
int CountMode(const std::string& name, const std::string& engine, int passes) {
    const char* (*parseOnce)(const Document&) = engine == "vantrel"    ? ParseOnceVantrel
                                                : engine == "pugixml"  ? ParseOncePugixml
                                                : engine == "rapidxml" ? ParseOnceRapidxml
                                                                       : nullptr;
    if (parseOnce == nullptr) {
        std::fprintf(stderr, "unknown engine %s (vantrel, pugixml, rapidxml)\n", engine.c_str());
        return 2;
    }
    for (const Source& source : kSources)
        if (name == source.name) AddSource(source);
    const Document& doc = FindDocument(name);
    if (!CountedParses(parseOnce, doc, passes)) {
        std::fprintf(stderr, "%s: %s did not parse it\n", name.c_str(), engine.c_str());
        return 1;
    }
    std::printf("elements %d units %zu\n", xml::CXmlDocument(doc.text).ElementCount(),
                doc.text.size());
    return 0;
}

int main(int argc, char** argv) {
    pugi::set_memory_management_functions(heap::CountedMalloc, heap::CountedFree);
    if (argc == 5 && std::string(argv[1]) == "--count")
        return CountMode(argv[2], argv[3], std::atoi(argv[4]));

    for (const Source& source : kSources)
        AddSource(source);

    for (const Document& doc : Documents()) {
        benchmark::RegisterBenchmark(("Parse/vantrel/" + doc.name).c_str(), ParseVantrel, &doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Parse/reused/" + doc.name).c_str(), ParseVantrelReused, &doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Parse/pugixml/" + doc.name).c_str(), ParsePugixml, &doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Parse/rapidxml/" + doc.name).c_str(), ParseRapidxml, &doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Parse/tinyxml2/" + doc.name).c_str(), ParseTinyxml2, &doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Parse/libxml2/" + doc.name).c_str(), ParseLibxml2, &doc)
            ->Unit(benchmark::kMillisecond);
    }

    const Document& small = FindDocument("attributes-1MB");
    const Document& large = FindDocument("attributes-32MB");
    LoadCases() = {
        {"utf8/" + small.name, "UTF-8 " + small.name, WriteTemporary("utf8.xml", small.utf8),
         &small},
        {"utf16/" + small.name, "UTF-16 " + small.name,
         WriteTemporary("utf16.xml", Utf16LeWithMark(small.text)), &small},
        {"utf8/" + large.name, "UTF-8 " + large.name, WriteTemporary("large.xml", large.utf8),
         &large},
    };
    for (const LoadCase& file : LoadCases()) {
        benchmark::RegisterBenchmark(("LoadFile/vantrel/" + file.key).c_str(), LoadFileVantrel,
                                     &file)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LoadFile/pugixml/" + file.key).c_str(), LoadFilePugixml,
                                     &file)
            ->Unit(benchmark::kMillisecond);
    }

    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    for (const LoadCase& file : LoadCases())
        std::filesystem::remove(file.path);
    xmlCleanupParser();
    benchmark::Shutdown();
    return 0;
}
