// What programs do with a document after parsing it: walks, look-ups by name and path, attribute
// and text reads, typed reads and building, each beside pugixml doing the same on the same
// content, at 10k, 100k and 1M elements.
//
// Every pattern runs on both engines and both compute a checksum of what they read (counts and
// lengths); a row whose checksums differ is reported as an error, so the two always do the same
// work. A table of time per element, the ratio to pugixml and, for the build rows, peak heap
// bytes per element is printed to the standard error when the program ends.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <vantrel/xml/xml_access.h>
#include "heap_count.h"

namespace {

// --- Documents ----------------------------------------------------------------------------------

// A shallow wide table: one row per element, five attributes each. The values are short
// (at most 7 units), long (20-60 units) or long with entity references.
enum class Values { kShort, kLong, kRefs };

// Makes the value of attribute `attribute` (0 to 4) of row k. Its number part is k % 100000, so it
// has at most five digits. Short values cut that number to attribute + 2 characters, and substr
// stops early on shorter numbers: for k = 12345, attribute 0 gives "12", attribute 2 gives "1234",
// attribute 3 gives "12345" and attribute 4 gives "n12345". Long values grow by 8 units per
// attribute; attribute 0 is "value-", then 10 'v', then '-' and the number.
std::string Value(Values kind, int64_t k, int attribute) {
    std::string n = std::to_string(k % 100000);
    switch (kind) {
        case Values::kShort:
            return attribute == 4 ? "n" + n : n.substr(0, static_cast<size_t>(attribute) + 2);
        case Values::kLong:
            return "value-" + std::string(static_cast<size_t>(10 + attribute * 8), 'v') + "-" + n;
        // The references are written raw into the text, so each parser has to decode them before a
        // length is taken; the checksum comparison shows whether the two engines' decoded lengths
        // agree.
        case Values::kRefs:
            return "a &amp; b &lt; c-" + std::string(static_cast<size_t>(5 + attribute * 8), 'r') +
                   "-" + n;
    }
    // Reached only for a value outside the three enumerators; it also gives the function a return
    // on every path.
    return n;
}

// The UTF-8 and UTF-16 name lists share one index, so AttributeOurs and AttributePugi read the
// same attribute for the same position.
constexpr const char* kAttributes[5] = {"id", "kind", "size", "mode", "note"};
constexpr const char16_t* kAttributes16[5] = {u"id", u"kind", u"size", u"mode", u"note"};

// Writes n - 1 rows, so with the table root the document has exactly n elements; n = 10000 gives
// 9999 rows. Values are quoted with single quotes, and none of the three value kinds contains one.
std::string WideText(int64_t n, Values kind) {
    std::string text = "<table>\n";
    for (int64_t k = 0; k < n - 1; ++k) {
        text += "  <row";
        for (int a = 0; a < 5; ++a)
            text += std::string(" ") + kAttributes[a] + "='" + Value(kind, k, a) + "'";
        text += "/>\n";
    }
    return text + "</table>\n";
}

// A configuration-like tree four levels deep: sections of groups of items with text content,
// a comment and an instruction per group, and a mixed-content note after every fourth item.
std::string ConfigText(int64_t n) {
    // `made` counts the elements written so far, starting at 1 for config. Each section, group and
    // item adds 1, and each note adds 2 because of its inner b element. No step lets `made` pass
    // n, and the loops stop once it reaches n, so for n of at least 1 the text always has exactly
    // n elements. A full group holds 20 items and 5 notes (after items 3, 7, 11, 15 and 19), which
    // is 31 elements counting the group itself; a full section holds 311.
    std::string text = "<?xml version='1.0'?>\n<config>\n";
    int64_t made = 1;
    for (int64_t s = 0; made < n; ++s) {
        text += " <section name='s" + std::to_string(s) + "'>\n";
        ++made;
        for (int g = 0; g < 10 && made < n; ++g) {
            text += "  <group id='" + std::to_string(g) + "'>\n   <!-- group " + std::to_string(g) +
                    " -->\n   <?reload later?>\n";
            ++made;
            for (int i = 0; i < 20 && made < n; ++i) {
                std::string k = std::to_string(i);
                text += "   <item key='k" + k + "' type='int'>" + k + " &amp; more</item>\n";
                ++made;
                // Asks for room for two elements, the note and its b, so the last note is never
                // cut in half when n is reached.
                if (i % 4 == 3 && made + 1 < n) {
                    text += "   <note>before <b>bold</b> after</note>\n";
                    made += 2;
                }
            }
            text += "  </group>\n";
        }
        text += " </section>\n";
    }
    return text + "</config>\n";
}

// Each document once per size, in both engines' forms.
struct Parsed {
    CXmlAccess ours;
    pugi::xml_document pugi;
    int64_t elements = 0;
};

// Parses each shape and size once for the whole program and keeps the result in a static map. The
// map holds its values in place, so the returned reference stays valid across benchmarks. An entry
// whose element count is still 0 has not been filled yet; operator[] default-constructs it in
// place.
Parsed& Document(const std::string& shape, int64_t n) {
    static std::map<std::pair<std::string, int64_t>, Parsed> documents;
    Parsed& d = documents[{shape, n}];
    if (d.elements == 0) {
        // Any other shape name, "wide" among them, gets the short values.
        std::string text = shape == "config"      ? ConfigText(n)
                           : shape == "wide-long" ? WideText(n, Values::kLong)
                           : shape == "wide-refs" ? WideText(n, Values::kRefs)
                                                  : WideText(n, Values::kShort);
        // Both engines get the same text: ours converted to UTF-16, and pugixml as UTF-8 with
        // comments and processing instructions kept, so that its node counts can match NextNode's.
        d.ours.SetDocumentText(xml::Utf8ToU16(text).c_str());
        d.pugi.load_buffer(text.data(), text.size(),
                           pugi::parse_default | pugi::parse_comments | pugi::parse_pi);
        // The element count from this engine is the divisor for both engines' per-element times.
        d.elements = d.ours.Document().ElementCount();
    }
    return d;
}

// --- The table ----------------------------------------------------------------------------------

struct Row {
    double ns[2] = {0, 0};    // best time per element: ours, pugixml
    double heap[2] = {0, 0};  // peak heap per element (build rows)
    // Checksums of the last timed pass, for ours and for pugixml; the table flags the row when
    // they differ.
    int64_t check[2] = {0, 0};
};

// Collects one row per pattern and size across all benchmarks and prints them when it is destroyed
// at program exit.
class Table {
public:
    // Creates the row on first use and records its key at that moment, so rows print in the order
    // they first ran rather than in the map's sorted order.
    Row& At(const std::string& name, int64_t n) {
        if (!rows_.count({name, n})) order_.push_back({name, n});
        return rows_[{name, n}];
    }
    // The ratio is ours divided by pugixml, so a value above 1 means slower; it prints 0 when no
    // pugixml time was recorded. The heap columns appear only for rows with a positive heap figure
    // for ours, which are the build rows.
    ~Table() {
        if (order_.empty()) return;
        std::fprintf(stderr, "\n%-44s %8s %9s %9s %7s %10s %10s\n", "access pattern", "N",
                     "ours ns", "pugi ns", "ratio", "ours B/el", "pugi B/el");
        for (const auto& key : order_) {
            const Row& r = rows_[key];
            std::fprintf(stderr, "%-44s %8lld %9.1f %9.1f %6.2fx", key.first.c_str(),
                         static_cast<long long>(key.second), r.ns[0], r.ns[1],
                         r.ns[1] > 0 ? r.ns[0] / r.ns[1] : 0.0);
            if (r.heap[0] > 0) std::fprintf(stderr, " %10.1f %10.1f", r.heap[0], r.heap[1]);
            if (r.check[0] != r.check[1])
                std::fprintf(stderr, "  CHECKSUMS DIFFER %lld %lld",
                             static_cast<long long>(r.check[0]),
                             static_cast<long long>(r.check[1]));
            std::fprintf(stderr, "\n");
        }
    }

private:
    // Keyed by pattern name and N.
    std::map<std::pair<std::string, int64_t>, Row> rows_;
    // Keys of rows_ in the order they were first used.
    std::vector<std::pair<std::string, int64_t>> order_;
};

// A function-local static, so it is made on first use from Run, and its destructor, which prints
// the table, runs after main returns.
Table& Results() {
    static Table table;
    return table;
}

using Body = std::function<int64_t(Parsed&)>;

// One pattern on one engine (0 ours, 1 pugixml); `per` counts the elements a pass handles.
void Run(benchmark::State& state, const std::string& name, const std::string& shape, int engine,
         const Body& body, bool build, std::function<int64_t(Parsed&)> per) {
    // N is the Arg value this run was registered with.
    const int64_t n = state.range(0);
    Parsed& d = Document(shape, n);
    // A pattern that handles a fixed number of elements per pass supplies `per`; the insert row
    // uses it to report time per insert instead of per document element.
    const int64_t elements = per ? per(d) : d.elements;
    Row& row = Results().At(name, n);
    int64_t check = 0;
    body(d);  // first use outside the timing: documents and lists made, caches warm
    // The peak is reset after the warm-up, so it measures only what the timed passes hold beyond
    // the bytes live at this point.
    heap::ResetPeak();
    const size_t before = heap::Live();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(check = body(d));
    // The time is taken around the whole loop and divided by the iterations and the elements: 20
    // passes taking 400 ms over 1,000,000 elements give 20 ns per element.
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations()) / static_cast<double>(elements);
    // Zero means not yet set; otherwise the best of repeated runs is kept.
    if (row.ns[engine] == 0 || ns < row.ns[engine]) row.ns[engine] = ns;
    if (build)
        row.heap[engine] =
            static_cast<double>(heap::Peak() - before) / static_cast<double>(elements);
    row.check[engine] = check;
    // Lets the benchmark library report its own items-per-second figure beside the table.
    state.SetItemsProcessed(state.iterations() * elements);
}

// Registers two benchmarks per pattern, ours and pugixml, under the same row name so that their
// figures meet in one table row. The lambda copies name, shape, the body array, build and per,
// because it runs long after this call returns.
void Register(const std::string& name, const std::string& shape, Body ours, Body pugi,
              bool build = false, std::function<int64_t(Parsed&)> per = {}) {
    const Body bodies[2] = {std::move(ours), std::move(pugi)};
    for (int engine = 0; engine < 2; ++engine) {
        const std::string id = name + (engine == 0 ? " / ours" : " / pugixml");
        benchmark::RegisterBenchmark(id.c_str(),
                                     [=](benchmark::State& state) {
                                         Run(state, name, shape, engine, bodies[engine], build,
                                             per);
                                     })
            ->Arg(10000)
            ->Arg(100000)
            ->Arg(1000000)
            ->Unit(benchmark::kMillisecond);
    }
}

// Counts bytes; all content here is ASCII after decoding, so the count equals the UTF-16 unit
// count ours reports.
int64_t Length(const char* s) {
    return static_cast<int64_t>(std::strlen(s));
}

// --- Walks --------------------------------------------------------------------------------------

// Pre-order over every element with EnterElement / LeaveElement and FindElement, or with
// FindChildElement from the root (the child is visited, then entered).
int64_t Walk(Parsed& d, bool child) {
    // Each step either finds the next element at the current level, counts it and enters it, or
    // leaves the level. The walk ends when LeaveElement reports false. In child mode the root is
    // found before the loop and is the initial 1; otherwise the loop's first FindElement finds it.
    CXmlAccess& doc = d.ours;
    int64_t count = child ? 1 : 0;
    doc.ResetPosition();
    if (child) doc.FindElement(nullptr);
    for (;;) {
        // Called with a null name; the row's checksum compares the resulting count with WalkPugi's
        // count of every element node.
        if (child ? doc.FindChildElement(nullptr) : doc.FindElement(nullptr)) {
            ++count;
            doc.EnterElement();
            continue;
        }
        if (!doc.LeaveElement()) break;
    }
    return count;
}

// Iterative pre-order from the document element that skips text, comment and instruction nodes. It
// goes to the first element child if there is one; otherwise it goes to the next element sibling,
// climbing to parents until one is found.
int64_t WalkPugi(Parsed& d) {
    int64_t count = 0;
    pugi::xml_node root = d.pugi.document_element();
    for (pugi::xml_node node = root; node;) {
        ++count;
        pugi::xml_node child = node.first_child();
        while (child && child.type() != pugi::node_element)
            child = child.next_sibling();
        if (child) {
            node = child;
            continue;
        }
        for (;;) {
            // Stopping when the climb returns to root keeps the walk from moving on to nodes after
            // the document element.
            if (node == root) return count;
            pugi::xml_node next = node.next_sibling();
            while (next && next.type() != pugi::node_element)
                next = next.next_sibling();
            if (next) {
                node = next;
                break;
            }
            node = node.parent();
        }
    }
    // Reached only when there is no document element.
    return count;
}

// Into config and every section and group by name, every item of a group found by name: with
// FindElement inside the entered element, or with FindChildElement from the parent.
int64_t ByNameOurs(Parsed& d, bool child) {
    // Without child mode, each section and group is entered and searched with FindElement. In
    // child mode only groups are entered: they are found with FindChildElement from the section
    // level, and LeaveElement returns to that level before the next group is looked up. Only
    // elements named item are counted, so notes are skipped, just as next_sibling("item") skips
    // them in ByNamePugi.
    CXmlAccess& doc = d.ours;
    int64_t count = 0;
    doc.ResetPosition();
    doc.FindElement(u"config");
    doc.EnterElement();
    while (doc.FindElement(u"section")) {
        if (child) {
            while (doc.FindChildElement(u"group")) {
                doc.EnterElement();
                while (doc.FindChildElement(u"item"))
                    ++count;
                doc.LeaveElement();
            }
            // Skips the section's EnterElement and LeaveElement, which child mode never uses.
            continue;
        }
        doc.EnterElement();
        while (doc.FindElement(u"group")) {
            doc.EnterElement();
            while (doc.FindElement(u"item"))
                ++count;
            doc.LeaveElement();
        }
        doc.LeaveElement();
    }
    return count;
}

int64_t ByNamePugi(Parsed& d) {
    int64_t count = 0;
    for (pugi::xml_node section : d.pugi.child("config").children("section"))
        for (pugi::xml_node group : section.children("group"))
            for (pugi::xml_node item = group.child("item"); item; item = item.next_sibling("item"))
                ++count;
    return count;
}

// A three-step path from every section: the first group's third item's key.
int64_t ByPathOurs(Parsed& d) {
    // The third item's key is always "k2", so each section whose first group has at least three
    // items adds 2.
    CXmlAccess& doc = d.ours;
    int64_t sum = 0;
    doc.ResetPosition();
    doc.FindElement(u"config");
    doc.EnterElement();
    while (doc.FindElement(u"section")) {
        // The key is read and LeaveElement called only on a match; a section whose first group has
        // fewer than three items adds nothing, as in ByPathPugi.
        if (doc.FindChildElement(u"group/item[3]")) {
            sum += static_cast<int64_t>(doc.GetChildAttribute(u"key").size());
            doc.LeaveElement();
        }
        doc.ResetChildPosition();
    }
    return sum;
}

int64_t ByPathPugi(Parsed& d) {
    int64_t sum = 0;
    for (pugi::xml_node section : d.pugi.child("config").children("section")) {
        pugi::xml_node item = section.child("group").child("item");
        // Two steps from the first item reach the third; the loop stops early if the group runs
        // out of items.
        for (int i = 1; i < 3 && item; ++i)
            item = item.next_sibling("item");
        if (item) sum += Length(item.attribute("key").value());
    }
    return sum;
}

// --- Attributes and text ------------------------------------------------------------------------

int64_t AttributeOurs(Parsed& d, int attribute, bool read) {
    // Enters the root and visits each row with FindElement. The read variant fills one reused
    // string; the other takes the value GetAttribute returns. Both add lengths in UTF-16 units;
    // for short values at attribute 2 and k = 12345, that is 4 ("1234").
    CXmlAccess& doc = d.ours;
    const char16_t* name = kAttributes16[attribute];
    int64_t sum = 0;
    std::u16string value;
    doc.ResetPosition();
    doc.FindElement(nullptr);
    doc.EnterElement();
    while (doc.FindElement(nullptr)) {
        if (read) {
            doc.ReadAttribute(name, value);
            sum += static_cast<int64_t>(value.size());
        } else {
            sum += static_cast<int64_t>(doc.GetAttribute(name).size());
        }
    }
    return sum;
}

// pugixml keeps UTF-8: its lengths are counted in UTF-16 units only where they differ, never here.
int64_t AttributePugi(Parsed& d, int attribute) {
    int64_t sum = 0;
    // With parse_default, whitespace-only text is not kept, so the root's children are the rows
    // alone.
    for (pugi::xml_node row : d.pugi.document_element().children())
        sum += Length(row.attribute(kAttributes[attribute]).value());
    return sum;
}

// Walks the rows with the root's child cursor, without entering them, and converts two attributes
// to int32. For k = 12345 in the short wide document, size is "1234" and id is "12", which adds
// 1246; TypedPugi's as_int gives the same numbers.
int64_t TypedOurs(Parsed& d) {
    CXmlAccess& doc = d.ours;
    int64_t sum = 0;
    doc.ResetPosition();
    doc.FindElement(nullptr);
    while (doc.FindChildElement(nullptr)) {
        int32_t size = 0, id = 0;
        doc.ReadChildAttribute(u"size", size);
        doc.ReadChildAttribute(u"id", id);
        sum += size + id;
    }
    return sum;
}

int64_t TypedPugi(Parsed& d) {
    int64_t sum = 0;
    for (pugi::xml_node row : d.pugi.document_element().children())
        sum += row.attribute("size").as_int() + row.attribute("id").as_int();
    return sum;
}

// Every item's text through GetChildText, or ReadChildText into a reused string (config, section,
// group entered by name).
int64_t TextOurs(Parsed& d, bool read) {
    // Groups are not entered: their items are reached with FindChildElement from the section
    // level, so only the section needs a matching LeaveElement. Item i's text is "i &amp; more" in
    // the source; decoded, item 12 gives "12 & more", which is 9 units.
    CXmlAccess& doc = d.ours;
    int64_t sum = 0;
    std::u16string text;
    doc.ResetPosition();
    doc.FindElement(u"config");
    doc.EnterElement();
    while (doc.FindElement(u"section")) {
        doc.EnterElement();
        while (doc.FindElement(u"group")) {
            while (doc.FindChildElement(u"item")) {
                if (read) {
                    doc.ReadChildText(text);
                    sum += static_cast<int64_t>(text.size());
                } else {
                    sum += static_cast<int64_t>(doc.GetChildText().size());
                }
            }
        }
        doc.LeaveElement();
    }
    return sum;
}

// child_value gives the item's first text child, which pugixml's default parse has already
// decoded.
int64_t TextPugi(Parsed& d) {
    int64_t sum = 0;
    for (pugi::xml_node section : d.pugi.child("config").children("section"))
        for (pugi::xml_node group : section.children("group"))
            for (pugi::xml_node item : group.children("item"))
                sum += Length(item.child_value());
    return sum;
}

// Every node of every group with NextNode: comments, instructions, elements; the mixed
// content of notes too.
int64_t NodesOurs(Parsed& d) {
    // NextNode on the underlying document steps through the nodes of the current level that match
    // the mask, and the loop ends when it returns 0. Inside a note its three inner nodes are
    // counted too, but the b element's own text is not. A full group counts its comment, its
    // instruction, 20 items and 5 notes, which is 27, plus 3 inside each note, for 42 in all.
    CXmlAccess& doc = d.ours;
    xml::CXmlDocument& x = doc.Document();
    int64_t count = 0;
    const int32_t kinds = xml::NODE_ELEMENT | xml::NODE_TEXT | xml::NODE_COMMENT | xml::NODE_PI;
    doc.ResetPosition();
    doc.FindElement(u"config");
    doc.EnterElement();
    while (doc.FindElement(u"section")) {
        doc.EnterElement();
        while (doc.FindElement(u"group")) {
            doc.EnterElement();
            for (int32_t type; (type = x.NextNode(kinds)) != 0;) {
                ++count;
                // Only element nodes named note are descended into.
                if (type == xml::NODE_ELEMENT && doc.GetNameView() == u"note") {
                    doc.EnterElement();
                    while (x.NextNode(kinds) != 0)
                        ++count;
                    doc.LeaveElement();
                }
            }
            doc.LeaveElement();
        }
        doc.LeaveElement();
    }
    return count;
}

// Counts every child node of each group and of each note. Because parse_default drops
// whitespace-only text, this count agrees with NodesOurs only if ours also leaves indentation out,
// which the checksum comparison checks.
int64_t NodesPugi(Parsed& d) {
    int64_t count = 0;
    for (pugi::xml_node section : d.pugi.child("config").children("section"))
        for (pugi::xml_node group : section.children("group"))
            for (pugi::xml_node node : group.children()) {
                ++count;
                if (std::strcmp(node.name(), "note") == 0) {
                    for (pugi::xml_node inner : node.children())
                        (void)inner, ++count;
                }
            }
    return count;
}

// --- Building -----------------------------------------------------------------------------------

// A root, then per element a child with an int and a string attribute; the text taken at the end.
int64_t BuildAttributesOurs(Parsed& d) {
    // A fresh access object is made per pass, so the heap peak covers the whole tree and its text.
    // d.elements - 1 rows plus the root make d.elements elements, the same count for both engines.
    CXmlAccess doc;
    doc.AddElement(u"table");
    for (int64_t k = 1; k < d.elements; ++k) {
        doc.AddChildElement(u"row");
        doc.SetChildAttribute(u"id", static_cast<int32_t>(k));
        doc.SetChildAttribute(u"kind", u"sample");
    }
    // The checksum is the element count when some text was produced and 0 otherwise, so an empty
    // serialization shows up against the other engine's figure.
    return static_cast<int64_t>(doc.GetDocumentText().size() > 0) * d.elements;
}

int64_t BuildAttributesPugi(Parsed& d) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("table");
    for (int64_t k = 1; k < d.elements; ++k) {
        pugi::xml_node row = root.append_child("row");
        row.append_attribute("id").set_value(static_cast<int>(k));
        row.append_attribute("kind").set_value("sample");
    }
    std::ostringstream out;
    // format_raw writes without indentation or line breaks; the string copy made by str() also
    // counts toward pugixml's peak.
    doc.save(out, "", pugi::format_raw);
    return static_cast<int64_t>(out.str().size() > 0) * d.elements;
}

// The item text contains an ampersand, so writing the document out has to escape it.
int64_t BuildTextOurs(Parsed& d) {
    CXmlAccess doc;
    doc.AddElement(u"list");
    for (int64_t k = 1; k < d.elements; ++k)
        doc.AddChildElement(u"item", u"some text & more");
    return static_cast<int64_t>(doc.GetDocumentText().size() > 0) * d.elements;
}

int64_t BuildTextPugi(Parsed& d) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("list");
    for (int64_t k = 1; k < d.elements; ++k)
        root.append_child("item").text().set("some text & more");
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return static_cast<int64_t>(out.str().size() > 0) * d.elements;
}

// 1,000 elements inserted one by one before the middle one of a list of N, then removed again
// (so the list stays as it was); time per insert and remove.
constexpr int64_t kInserts = 1000;

// One list per N is kept across passes in a static map. Run's untimed warm-up call is the first
// call for each N, so whatever this branch builds is built outside the timed loop.
int64_t InsertMiddleOurs(Parsed& d) {
    static std::map<int64_t, CXmlAccess> lists;
    CXmlAccess& doc = lists[d.elements];
    if (!doc.CheckWellFormed()) {
        doc.AddElement(u"list");
        for (int64_t k = 1; k < d.elements; ++k)
            doc.AddChildElement(u"item", u"x");
        doc.ResetChildPosition();
        // ResetChildPosition followed by d.elements / 2 steps puts the child cursor on the middle
        // item. For 10000 elements there are 9999 items, and the cursor lands on the 5000th, the
        // same item InsertMiddlePugi starts from.
        for (int64_t k = 0; k < d.elements / 2; ++k)
            doc.FindChildElement(nullptr);
    }
    for (int64_t k = 0; k < kInserts; ++k)
        doc.InsertChildElement(u"new", u"y");
    int64_t removed = 0;
    // Removal goes on while the child cursor names "new", so the call returns kInserts when every
    // inserted element comes back out. That leaves the list as it was for the next pass, and both
    // engines then report 1000.
    while (doc.GetChildName() == u"new") {
        doc.RemoveChildElement();  // the child is now the one before the new run
        doc.FindChildElement(nullptr);
        ++removed;
    }
    return removed;
}

int64_t InsertMiddlePugi(Parsed& d) {
    // Each N keeps its document and the handle of its middle item. The structured binding refers
    // into the map entry, so setting middle updates the stored handle.
    static std::map<int64_t, std::pair<pugi::xml_document, pugi::xml_node>> lists;
    auto& [doc, middle] = lists[d.elements];
    pugi::xml_node root = doc.first_child();
    if (!root) {
        root = doc.append_child("list");
        for (int64_t k = 1; k < d.elements; ++k)
            root.append_child("item").text().set("x");
        middle = root.first_child();
        // Starting at the first item, elements / 2 - 1 steps reach item number elements / 2.
        for (int64_t k = 1; k < d.elements / 2; ++k)
            middle = middle.next_sibling();
    }
    for (int64_t k = 0; k < kInserts; ++k)
        root.insert_child_before("new", middle).text().set("y");
    int64_t removed = 0;
    // Removes nodes from middle's previous sibling backwards while they are named "new", stopping
    // at the original item before the run.
    for (pugi::xml_node n; (n = middle.previous_sibling()) && std::strcmp(n.name(), "new") == 0;) {
        root.remove_child(n);
        ++removed;
    }
    return removed;
}

// --- Registration -------------------------------------------------------------------------------

const bool registered = [] {
    // Registration happens during static initialization, before main calls benchmark::Initialize.
    // Both of our walk styles share WalkPugi, so each row compares one style against the same
    // pugixml walk.
    for (const char* shape : {"wide", "config"}) {
        Register(
            std::string("walk FindElement, ") + shape, shape,
            [](Parsed& d) { return Walk(d, false); }, WalkPugi);
        Register(
            std::string("walk FindChildElement, ") + shape, shape,
            [](Parsed& d) { return Walk(d, true); }, WalkPugi);
    }
    Register(
        "by name FindElement, config", "config", [](Parsed& d) { return ByNameOurs(d, false); },
        ByNamePugi);
    Register(
        "by name FindChildElement, config", "config", [](Parsed& d) { return ByNameOurs(d, true); },
        ByNamePugi);
    Register("by path group/item[3], config", "config", ByPathOurs, ByPathPugi);

    // The first, middle and last of the five attributes: id, size and note.
    const char* kPositions[3] = {"first", "middle", "last"};
    const int kIndex[3] = {0, 2, 4};
    // Three shapes, three positions and two reading styles give 18 rows, each run at three sizes
    // on both engines.
    for (const char* shape : {"wide", "wide-long", "wide-refs"})
        for (int p = 0; p < 3; ++p)
            for (bool read : {false, true}) {
                const int a = kIndex[p];
                Register(
                    std::string(read ? "ReadAttribute " : "GetAttribute ") + kPositions[p] + ", " +
                        shape,
                    shape, [=](Parsed& d) { return AttributeOurs(d, a, read); },
                    [=](Parsed& d) { return AttributePugi(d, a); });
            }
    Register("typed ReadChildAttribute int x2, wide", "wide", TypedOurs, TypedPugi);
    Register(
        "GetChildText of items, config", "config", [](Parsed& d) { return TextOurs(d, false); },
        TextPugi);
    Register(
        "ReadChildText of items, config", "config", [](Parsed& d) { return TextOurs(d, true); },
        TextPugi);
    Register("NextNode over groups and notes, config", "config", NodesOurs, NodesPugi);

    // true asks Run to record the heap figure.
    Register("build: child + int + string attribute", "wide", BuildAttributesOurs,
             BuildAttributesPugi, true);
    Register("build: text elements", "wide", BuildTextOurs, BuildTextPugi, true);
    // per returns kInserts, so the figure is time per insert-and-remove rather than per document
    // element.
    Register("build: insert + remove mid-list (per insert)", "wide", InsertMiddleOurs,
             InsertMiddlePugi, false, [](Parsed&) { return kInserts; });
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    // Routes pugixml's own allocations through the counters. This runs before any benchmark, and
    // every pugixml document here is made inside a benchmark, so each block pugixml frees with
    // CountedFree was counted by CountedMalloc.
    pugi::set_memory_management_functions(heap::CountedMalloc, heap::CountedFree);
    benchmark::Initialize(&argc, argv);
    // Returns 1 on flags the benchmark library does not recognize.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
