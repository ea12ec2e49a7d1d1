/*
 * Checks UTF-8 and UTF-16 conversion both ways. Valid text, including a character beyond U+FFFF,
 * must round-trip unchanged, and each malformed form must come out as U+FFFD replacements in the
 * counts shown.
 */
#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

TEST(Utf8, RoundTripsAndReplacesInvalidInput) {
    const std::u16string text = u"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(platform::Utf8ToUtf16(platform::Utf16ToUtf8(text)), text);
    EXPECT_EQ(platform::Utf16ToUtf8(u"\u00e9"), "\xC3\xA9");
    EXPECT_EQ(platform::Utf8ToUtf16("\xC3"), u"\uFFFD") << "truncated sequence";
    EXPECT_EQ(platform::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong form";
    EXPECT_EQ(platform::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD") << "encoded surrogate";
    EXPECT_EQ(platform::Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx") << "lone surrogate";
}

}  // namespace
