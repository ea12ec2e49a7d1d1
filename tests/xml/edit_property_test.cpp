// Randomized edit sequences: after every edit whose text a parse indexes without error, the edited
// index equals the parsed one. Some documents ignore case and close their elements in upper
// case. VANTREL_EDIT_SEQUENCES sets the number of sequences (for example a few million for a long
// run by hand); VANTREL_EDIT_SEED the seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include <vantrel/xml/xml_document.h>
#include "tests/xml/index_match.h"

namespace xml {
namespace {

using testing::IndexMatchesParse;

// Draws everything the test needs from one seeded mt19937, so a seed replays the same documents,
// edits and moves; ignoreCase must be set before Element or Document is called, because it decides
// the case of the end tags written.
class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    // Returns a value from 0 to n - 1 by taking the remainder; n must be positive, since zero
    // would divide by zero.
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    bool Chance(int percent) { return Pick(100) < percent; }

    const char16_t* Name() {
        // The five names cover a one-letter name, a prefixed name and non-ASCII letters; Pick(5)
        // must match the array's size.
        static const char16_t* kNames[] = {u"a", u"b", u"item", u"x:y", u"\u00e9l\u00e9ment"};
        return kNames[Pick(5)];
    }
    std::u16string Value() {
        // The pieces mix characters that need escaping, a line break, a control unit, a surrogate
        // pair and markup-like sequences; Pick(4) joins zero to three of them, so a value may be
        // empty.
        static const char16_t* kPieces[] = {u"v",    u"<",          u"&",    u">",    u"'",
                                            u"\"",   u"]]>",        u"\r\n", u" ",    u"&amp;",
                                            u"\x01", u"\U0001F600", u"12",   u"text", u"?>"};
        std::u16string v;
        for (int n = Pick(4); n > 0; --n)
            v += kPieces[Pick(15)];
        return v;
    }
    std::u16string Space() {
        static const char16_t* kSpaces[] = {u"", u"\r\n", u" ", u"\n  "};
        return kSpaces[Pick(4)];
    }
    // A well-formed element with random attributes, text, comments and children.
    std::u16string Element(int depth) {
        std::u16string name = Name();
        std::u16string s = u"<" + name;
        // At most two attributes, named from the count down: n = 2 writes " k2=... k1=...", so
        // names never repeat within one element.
        for (int n = Pick(3); n > 0; --n)
            s += std::u16string(u" ") + u"k" + char16_t(u'0' + n) +
                 (Chance(50) ? u"='1'" : u"=\"x y\"");
        // Depth 0 always gives an empty element, so Element(3) nests at most four element levels.
        if (depth == 0 || Chance(30)) return s + (Chance(50) ? u"/>" : u" />");
        s += u">";
        for (int n = Pick(4); n > 0; --n) {
            s += Space();
            // Cases 4 and 5 both fall to the default, so a third of the content items are child
            // elements.
            switch (Pick(6)) {
                case 0:
                    s += u"t&amp;x";
                    break;
                case 1:
                    s += u"<!--c-->";
                    break;
                case 2:
                    s += u"<![CDATA[<d>]]>";
                    break;
                case 3:
                    s += u"<?pi a='1'?>";
                    break;
                default:
                    s += Element(depth - 1);
            }
        }
        // The name changes only after the start tag is written, so only the end tag is in upper
        // case; only a to z are shifted, so "élément" ends as "éLéMENT".
        if (ignoreCase) {
            // End tags in another case: only a document that ignores case matches them.
            for (char16_t& c : name)
                if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        }
        return s + Space() + u"</" + name + u">";
    }
    std::u16string Document() {
        std::u16string s = Chance(30) ? u"<?xml version='1.0'?>\r\n" : u"";
        return s + Element(3) + Space();
    }
    uint32_t WriteFlags() {
        static const uint32_t kFlags[] = {WRITE_CDATA,     WRITE_NO_BREAKS,  WRITE_SPACED_EMPTY,
                                          WRITE_KEEP_REFS, WRITE_NO_END_TAG, WRITE_ESCAPE_QUOTES,
                                          WRITE_BEFORE,    WRITE_CHILD};
        uint32_t flags = 0;
        // WRITE_NO_END_TAG is drawn at 5% rather than 25% because it lets the edit leave
        // ill-formed text, which ends comparison for the rest of the sequence.
        for (uint32_t f : kFlags)
            if (Chance(f == WRITE_NO_END_TAG ? 5 : 25)) flags |= f;
        return flags;
    }

    bool ignoreCase = false;

private:
    std::mt19937 rng_;
};

// Moves the cursor somewhere: every position and level gets visited.
void Move(CXmlDocument& doc, Generator& g) {
    // Zero to four moves, so an edit sometimes runs at the position the last edit left.
    for (int n = g.Pick(5); n > 0; --n) {
        switch (g.Pick(8)) {
            case 0:
                doc.ResetPosition();
                break;
            case 1:
                doc.FindElement(nullptr);
                break;
            case 2:
            case 3:
                doc.FindChildElement(nullptr);
                break;
            case 4:
                doc.EnterElement();
                break;
            case 5:
                doc.LeaveElement();
                break;
            case 6:
                doc.NextNode(0);
                break;
            default:
                doc.FindElement(g.Name());
        }
    }
}

// Carries a label and whether ill-formed text after the edit is expected rather than a failure.
struct EditDone {
    std::string what;       // for the failure message
    bool mayBreak = false;  // the edit may leave ill-formed text (no end tag, broken fragment)
};

// One random edit.
EditDone Edit(CXmlDocument& doc, Generator& g) {
    std::u16string value = g.Value();
    // A null value is drawn 15% of the time so the edits also meet a missing value.
    const char16_t* v = g.Chance(15) ? nullptr : value.c_str();
    // Either handle may be 0 when nothing is positioned there.
    Handle target = g.Chance(50) ? doc.MainPosition() : doc.ChildPosition();
    switch (g.Pick(14)) {
        case 0:
        case 1: {
            uint32_t flags = g.WriteFlags();
            doc.AddElement(g.Name(), v, flags);
            // The first word of the label is the kind that the test counts.
            return {"AddElement flags " + std::to_string(flags), (flags & WRITE_NO_END_TAG) != 0};
        }
        case 2: {
            static const int32_t kTypes[] = {NODE_TEXT, NODE_CDATA, NODE_PI, NODE_COMMENT,
                                             NODE_ELEMENT};
            int32_t type = kTypes[g.Pick(5)];
            // A processing instruction always gets "p q", an element a name, and every other type
            // the value.
            doc.AddNode(type, type == NODE_ELEMENT ? g.Name() : (type == NODE_PI ? u"p q" : v),
                        g.WriteFlags() & (WRITE_BEFORE | WRITE_NO_BREAKS));
            return {"AddNode type " + std::to_string(type)};
        }
        case 3: {
            // Each edit keeps only the flags it takes.
            uint32_t flags = g.WriteFlags() & (WRITE_BEFORE | WRITE_CHILD | WRITE_NO_BREAKS);
            std::u16string fragment = g.Space() + g.Element(2) + g.Space();
            bool broken = g.Chance(10);
            // The mismatched end tag makes this fragment ill-formed, so it is marked as allowed to
            // break.
            if (broken) fragment = u"<a><b></a>";
            doc.AddMarkup(fragment.c_str(), flags);
            return {"AddMarkup flags " + std::to_string(flags), broken};
        }
        case 4: {
            // Either one element, or text and a comment ahead of an element.
            std::u16string fragment = g.Chance(50) ? g.Element(2) : u"x<!--c-->" + g.Element(1);
            doc.ReplaceInnerMarkup(fragment.c_str());
            return {"ReplaceInnerMarkup"};
        }
        case 5:
        case 6:
            doc.SetAttribute(target, g.Chance(50) ? u"k1" : u"n", v);
            return {"SetAttribute"};
        case 7:
            doc.RemoveAttribute(target, g.Chance(50) ? u"k1" : u"k2");
            return {"RemoveAttribute"};
        case 8:
            doc.SetElementText(target, v, g.WriteFlags() & (WRITE_CDATA | WRITE_KEEP_REFS));
            return {"SetElementText"};
        case 9: {
            static const char16_t* kPaths[] = {u"/a/b",   u"/item/new/deeper", u"b",
                                               u"/a/*/c", u"/a/b[2]",          u"//item"};
            // The paths mix absolute, relative, wildcard, indexed and "//" forms; Pick(6) must
            // match the array's size.
            doc.SetTextAtPath(kPaths[g.Pick(6)], v, 0);
            return {"SetTextAtPath"};
        }
        case 10:
            doc.RemoveElement();
            return {"RemoveElement"};
        case 11:
            doc.RemoveChildElement();
            return {"RemoveChildElement"};
        default:
            doc.RemoveCurrentNode();
            return {"RemoveCurrentNode"};
    }
}

int64_t FromEnvironment(const char* name, int64_t fallback) {
    const char* text = std::getenv(name);
    // An unset or empty variable gives the fallback; text strtoll cannot read gives 0.
    return text != nullptr && *text != 0 ? std::strtoll(text, nullptr, 10) : fallback;
}

TEST(EditProperty, IndexEqualsAFreshParseAfterEveryEdit) {
    const int64_t sequences = FromEnvironment("VANTREL_EDIT_SEQUENCES", 3000);
    // The seed is cut to 32 bits to fit mt19937.
    const auto seed = static_cast<uint32_t>(FromEnvironment("VANTREL_EDIT_SEED", 20261207));
    Generator g(seed);
    int64_t compared = 0;
    std::map<std::string, int64_t> changed;  // edits that changed the text, by kind
    for (int64_t sequence = 0; sequence < sequences; ++sequence) {
        // Drawn before the document is generated, so the end tags agree with the flag the document
        // is given.
        g.ignoreCase = g.Chance(15);
        CXmlDocument doc;
        doc.SetFlags(g.ignoreCase ? DOC_IGNORE_CASE : 0);
        doc.SetDocumentText(g.Document());
        // A generated document must parse without error; otherwise the generator is at fault, not
        // an edit.
        ASSERT_TRUE(doc.CheckWellFormed()) << U16ToUtf8(doc.GetDocumentText());
        bool tainted = false;
        for (int step = 0; step < 12; ++step) {
            Move(doc, g);
            std::u16string before = doc.GetDocumentText();
            auto [what, mayBreak] = Edit(doc, g);
            // Counts only edits that changed the text, keyed by label up to the first space:
            // "AddElement flags 3" counts as "AddElement".
            if (doc.GetDocumentText() != before) ++changed[what.substr(0, what.find(' '))];
            CXmlDocument parsed;
            // The fresh parse needs the same case rule, or upper-case end tags would not match.
            parsed.SetFlags(doc.GetFlags() & DOC_IGNORE_CASE);
            parsed.SetDocumentText(doc.GetDocumentText());
            // The ill-formed mark is read from record 0, the document's own record.
            if (parsed.Record(0)->flags & ELEM_ILL_FORMED) {
                // Only the edits meant to can break the markup; the rest of the sequence then
                // works on an index repaired differently from a parse and is not compared.
                ASSERT_TRUE(tainted || mayBreak) << "sequence " << sequence << " step " << step
                                                 << ": " << what << " broke the markup\nbefore:\n"
                                                 << U16ToUtf8(before) << "\nafter:\n"
                                                 << U16ToUtf8(doc.GetDocumentText());
                tainted = true;
                continue;
            }
            // Moves and edits still run once tainted, but nothing further is compared in this
            // sequence.
            if (tainted) continue;
            ++compared;
            ASSERT_TRUE(IndexMatchesParse(doc))
                << "sequence " << sequence << " step " << step << ": " << what << "\nbefore:\n"
                << U16ToUtf8(before) << "\nafter:\n"
                << U16ToUtf8(doc.GetDocumentText());
        }
    }
    // At least six of every twelve steps must be compared on average: with 3000 sequences, more
    // than 15000.
    EXPECT_GT(compared, sequences * 5);
    // Every kind of edit took effect often enough to have been checked.
    for (const char* kind : {"AddElement", "AddNode", "AddMarkup", "ReplaceInnerMarkup",
                             "SetAttribute", "RemoveAttribute", "SetElementText", "SetTextAtPath",
                             "RemoveElement", "RemoveChildElement", "RemoveCurrentNode"}) {
        SCOPED_TRACE(kind);
        // Each kind must change the text in more than one in twenty sequences, more than 150 for
        // 3000; a kind never seen reads as 0 from the map.
        EXPECT_GT(changed[kind], sequences / 20);
    }
    // Setting VANTREL_EDIT_STATS to any value prints the count of text changes for each kind.
    if (std::getenv("VANTREL_EDIT_STATS") != nullptr)
        for (const auto& [kind, count] : changed)
            std::printf("%s %lld\n", kind.c_str(), static_cast<long long>(count));
}

}  // namespace
}  // namespace xml
