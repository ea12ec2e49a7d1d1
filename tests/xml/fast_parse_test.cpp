// The parser's fast path builds exactly what the exact loop builds: on generated documents full of
// the tokens it hands over (and of tags across its chunk boundaries), on every fuzz seed, and for
// fragments added to a document, on each processor path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "tests/xml/parse_paths.h"

namespace xml::testing {
namespace {

// Markup pieces, well-formed or not, that a document is assembled from.
const char16_t* const kPieces[] = {
    u"<a>",
    u"</a>",
    u"<item id=\"1\" name='x'>",
    u"</item>",
    u"<b/>",
    u"<b />",
    u"<c k='1'/>",
    u"<c k=1/>",
    u"<c k/>",
    u"<d t='x>y' u=\"'\">",
    u"</d>",
    u"<ns:e a = \"v\">",
    u"</ns:e>",
    u"<\u00e9l\u540d>",
    u"</\u00e9l\u540d>",
    u"</A>",
    u"</a >",
    u"</zz>",
    u"text > more",
    u" \r\n\t",
    u"\u8000\uffff\u00ff",
    u"<!-- c > d -->",
    u"<!-->",
    u"<?pi x?>",
    u"<?xml v='1'?>",
    u"<?>",
    u"<!--->",
    u"<!-- - -> -->",
    u"<![CDATA[<a>]]>",
    u"<!DOCTYPE r [<!ELEMENT r ANY><!-- > -->]>",
    u"<!ATTLIST a>",
    u"<1a/>",
    u"<!x>",
    u"< a>",
    u"<",
    u">",
    u"\"",
    u"'",
    u"<a b=\"<\">",
    u"<a\"b>",
    u"<a b='",
    u"<f g=\"1\"h='2'>",
    u"</f>",
    u"<a x==\"y>\">",
    u"&amp;",
    u"<ab",
    u"</",
    u"<a>t</a>",
    u"<a>t</A>",
    u"<a>t</a >",
    u"<a>t</ab>",
    u"<ns:e a=\"v\">t</ns:e>",
    u"<a>t<b/></a>",
};

std::u16string Generate(std::mt19937& rng, size_t pieces) {
    std::u16string text;
    std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) + 4);
    for (size_t i = 0; i < pieces; ++i) {
        const size_t k = pick(rng);
        if (k < std::size(kPieces)) {
            text += kPieces[k];
        } else if (k == std::size(kPieces)) {
            text.push_back(u'\0');  // ends the text for the parser
        } else if (k == std::size(kPieces) + 1) {
            // A long name, a long value, a long end tag: past a mask word, a chunk, a limit.
            const size_t n = std::uniform_int_distribution<size_t>(30, 40000)(rng);
            const std::u16string run(n, u'n');
            text += rng() % 2 ? u"<" + run + u">" : u"<v w=\"" + run + u">\"/>";
            if (rng() % 2) text += u"</" + run + u">";
        } else {
            // Character data of any length, so that tags fall on every offset of a word and chunk.
            text.append(std::uniform_int_distribution<size_t>(0, 3000)(rng), u'x');
        }
    }
    return text;
}

TEST(FastParse, GeneratedDocumentsMatchTheExactLoop) {
    std::mt19937 rng(20);
    for (int round = 0; round < 400; ++round) {
        const std::u16string text = Generate(rng, round < 300 ? 40 : 400);
        const uint32_t flags = round % 5 == 0 ? DOC_IGNORE_CASE : 0;
        ASSERT_EQ(CompareParsePaths(text, flags), "") << "round " << round;
        const std::u16string fragment = Generate(rng, 12);
        const uint32_t write = round % 3 == 0 ? WRITE_CHILD : round % 3 == 1 ? WRITE_BEFORE : 0;
        ASSERT_EQ(CompareParsePaths(text, flags, &fragment, write), "")
            << "fragment, round " << round;
    }
}

TEST(FastParse, TokensAcrossTheFirstChunkEndMatchTheExactLoop) {
    const char16_t* tokens[] = {u"<?pi x?>", u"<!-- c -->",    u"<e a=\"1\"/>",
                                u"<e>t</e>", u"<![CDATA[x]]>", u"</r>",
                                u"<",        u"<e\0>"};
    int checked = 0;
    for (const char16_t* token : tokens)
        for (int32_t before = 1; before <= 12; ++before) {
            std::u16string text = u"<r>";
            text.append(static_cast<size_t>(detail::kChunkUnits - 3 - before), u'x');
            text += token[1] == u'e' && token[2] == 0 ? std::u16string(token, 4) : token;
            text += u"<e/></r>";
            ASSERT_EQ(CompareParsePaths(text), "") << before;
            ++checked;
        }
    EXPECT_EQ(checked, 96);
}

TEST(FastParse, LargeAndDeepDocumentsMatchTheExactLoop) {
    std::u16string flat = u"<r>", deep;
    for (int i = 0; i < 20000; ++i)
        flat += u"<i n=\"" + std::u16string(1 + i % 7, u'1') + u"\">v</i>\n";
    EXPECT_EQ(CompareParsePaths(flat + u"</r>"), "");
    EXPECT_EQ(CompareParsePaths(flat), "");  // unended, with 20,000 children to promote
    for (int i = 0; i < 70000; ++i)
        deep += u"<d>";
    EXPECT_EQ(CompareParsePaths(deep), "");
    for (int i = 0; i < 70000; ++i)
        deep += u"</d>";
    EXPECT_EQ(CompareParsePaths(deep), "");
}

TEST(FastParse, EveryFuzzSeedMatchesTheExactLoop) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VANTREL_FUZZ_CORPUS)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::u16string wide(bytes.size() / 2, u'\0');
        std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
        for (const std::u16string& text : {Utf8ToU16(bytes), wide}) {
            EXPECT_EQ(CompareParsePaths(text), "") << entry.path();
            EXPECT_EQ(CompareParsePaths(text, DOC_IGNORE_CASE, &text), "") << entry.path();
        }
        ++seeds;
    }
    EXPECT_GT(seeds, 10);
}

TEST(FastParse, EachProcessorPathCanBeForced) {
    const detail::ParsePath active = detail::ActiveParsePath();
    EXPECT_TRUE(detail::ForceParsePath(detail::ParsePath::kSse2));
    EXPECT_EQ(detail::ActiveParsePath(), detail::ParsePath::kSse2);
    EXPECT_EQ(detail::ForceParsePath(detail::ParsePath::kAvx2), detail::ProcessorHasAvx2());
    detail::ForceParsePath(active);
    EXPECT_EQ(active,
              detail::ProcessorHasAvx2() ? detail::ParsePath::kAvx2 : detail::ParsePath::kSse2);
}

}  // namespace
}  // namespace xml::testing
