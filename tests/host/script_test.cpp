// Session script lines: words, quoting and escapes.
#include <gtest/gtest.h>

#include "host/probe-host/script.h"

namespace {

using probehost::ParseScript;
using probehost::ScriptLine;

TEST(Script, SplitsWordsAndDecodesQuotedText) {
    std::vector<ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(
        ParseScript("# comment\n\nset-setup \"<a b='1'/>\\r\\n\" x # tail\r\n"
                    "labels 3 \"A \\\"B\\\"\" \"\\u{1F600}\\\\\"\n",
                    lines, error))
        << error;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].number, 3);
    EXPECT_EQ(lines[0].words, (std::vector<std::u16string>{u"set-setup", u"<a b='1'/>\r\n", u"x"}));
    EXPECT_EQ(lines[1].words,
              (std::vector<std::u16string>{u"labels", u"3", u"A \"B\"", u"\U0001F600\\"}));
    // ShowWord goes the other way: it quotes and escapes a word that needs it, writes the empty
    // word as a pair of quotes and leaves a plain word bare.
    EXPECT_EQ(probehost::ShowWord(u"A \"B\"\r\n"), "\"A \\\"B\\\"\\r\\n\"");
    EXPECT_EQ(probehost::ShowWord(u""), "\"\"");
    EXPECT_EQ(probehost::ShowWord(u"plain"), "plain");
}

TEST(Script, RejectsMalformedLinesWithTheirNumber) {
    for (const char* text : {"ok\nbad \"unclosed", "ok\nbad \"\\q\"", "ok\nbad \"\\u{zz}\""}) {
        SCOPED_TRACE(text);
        std::vector<ScriptLine> lines;
        std::string error;
        EXPECT_FALSE(ParseScript(text, lines, error));
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
    }
}

}  // namespace
