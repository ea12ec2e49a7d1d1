// Building and walking documents: this engine's access layer against pugixml doing the same.
//
// Build: a root with N elements in groups of 100, each with one attribute, added with
// AddChildElement and SetChildAttribute, then the text taken; pugixml builds the same tree and
// saves it to a string. Navigate: every element of a parsed document visited with
// FindChildElement / EnterElement / LeaveElement, one attribute read from each; pugixml walks its
// tree and reads the same attribute. A table of time per element and the ratio to pugixml is
// printed when the program ends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include <vantrel/xml/xml_access.h>

namespace {

constexpr int kGroup = 100;

// Best nanoseconds per element of each benchmark, printed as a table at exit.
class ElementTable {
public:
    void Record(const std::string& kind, const std::string& engine, int64_t n, double ns) {
        double& best = rows_[{kind, n}][engine];
        if (best == 0 || ns < best) best = ns;
    }
    ~ElementTable() {
        if (rows_.empty()) return;
        std::printf("\n%-10s %10s %14s %14s %9s\n", "per element", "N", "vantrel (ns)",
                    "pugixml (ns)", "vs pugi");
        for (const auto& [key, engines] : rows_) {
            auto ours = engines.find("vantrel"), pugi = engines.find("pugixml");
            double o = ours != engines.end() ? ours->second : 0;
            double p = pugi != engines.end() ? pugi->second : 0;
            std::printf("%-10s %10lld %14.1f %14.1f", key.first.c_str(),
                        static_cast<long long>(key.second), o, p);
            // Above 1: this engine takes that many times pugixml's time.
            if (o > 0 && p > 0)
                std::printf(" %8.2fx\n", o / p);
            else
                std::printf(" %9s\n", "-");
        }
    }

private:
    std::map<std::pair<std::string, int64_t>, std::map<std::string, double>> rows_;
};

ElementTable& Table() {
    static ElementTable table;
    return table;
}

// Runs the timed loop and records the time per element.
template <typename Body>
void Measure(benchmark::State& state, const char* kind, const char* engine, int64_t elements,
             Body body) {
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
        Table().Record(
            kind, engine, elements,
            ns / static_cast<double>(state.iterations()) / static_cast<double>(elements));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * elements);
}

void BuildVantrel(benchmark::State& state) {
    const int64_t n = state.range(0);
    Measure(state, "Build", "vantrel", n, [n] {
        CXmlAccess doc;
        doc.AddElement(u"root");
        std::u16string id;
        for (int64_t i = 0; i < n; i += kGroup) {
            doc.AddChildElement(u"group");
            doc.EnterElement();
            for (int64_t k = i; k < std::min(n, i + kGroup); ++k) {
                doc.AddChildElement(u"item");
                doc.SetChildAttribute(u"id", static_cast<int32_t>(k));
            }
            doc.LeaveElement();
        }
        doc.ResetPosition();
        std::u16string text = doc.GetDocumentText();
        benchmark::DoNotOptimize(text.data());
    });
}

void BuildPugixml(benchmark::State& state) {
    const int64_t n = state.range(0);
    Measure(state, "Build", "pugixml", n, [n] {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("root");
        for (int64_t i = 0; i < n; i += kGroup) {
            pugi::xml_node group = root.append_child("group");
            for (int64_t k = i; k < std::min(n, i + kGroup); ++k)
                group.append_child("item").append_attribute("id").set_value(static_cast<int>(k));
        }
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        std::string text = out.str();
        benchmark::DoNotOptimize(text.data());
    });
}

// The same tree as the builders make, as text.
const std::string& TreeText(int64_t n) {
    static std::map<int64_t, std::string> texts;
    std::string& text = texts[n];
    if (text.empty()) {
        text = "<root>\r\n";
        for (int64_t i = 0; i < n; i += kGroup) {
            text += "<group>\r\n";
            for (int64_t k = i; k < std::min(n, i + kGroup); ++k)
                text += "<item id='" + std::to_string(k) + "'/>\r\n";
            text += "</group>\r\n";
        }
        text += "</root>\r\n";
    }
    return text;
}

void NavigateVantrel(benchmark::State& state) {
    const int64_t n = state.range(0);
    CXmlAccess doc(xml::Utf8ToU16(TreeText(n)));
    if (!doc.CheckWellFormed()) state.SkipWithError("not well-formed");
    const int64_t elements = 1 + (n + kGroup - 1) / kGroup + n;
    Measure(state, "Navigate", "vantrel", elements, [&] {
        // Pre-order: descend into every child, climb back when a level is done.
        int64_t visited = 1, sum = 0;
        doc.ResetPosition();
        doc.FindElement(nullptr);
        for (;;) {
            if (doc.FindChildElement(nullptr)) {
                ++visited;
                sum += static_cast<int64_t>(doc.GetChildAttribute(u"id").size());
                doc.EnterElement();
                continue;
            }
            if (!doc.LeaveElement()) break;
        }
        if (visited != elements) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(sum);
    });
}

void NavigatePugixml(benchmark::State& state) {
    const int64_t n = state.range(0);
    pugi::xml_document doc;
    const std::string& text = TreeText(n);
    doc.load_buffer(text.data(), text.size());
    const int64_t elements = 1 + (n + kGroup - 1) / kGroup + n;
    Measure(state, "Navigate", "pugixml", elements, [&] {
        int64_t visited = 0, sum = 0;
        pugi::xml_node root = doc.first_child();
        for (pugi::xml_node node = root; node;) {
            ++visited;
            sum +=
                static_cast<int64_t>(std::char_traits<char>::length(node.attribute("id").value()));
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            while (node != root && !node.next_sibling())
                node = node.parent();
            if (node == root) break;
            node = node.next_sibling();
        }
        if (visited != elements) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(sum);
    });
}

BENCHMARK(BuildVantrel)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildPugixml)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(NavigateVantrel)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(NavigatePugixml)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
