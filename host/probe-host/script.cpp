/*
 * Turns a session script into numbered lines of words, and turns words back into script text for
 * the transcript. ParseScript cuts UTF-8 text at each newline, converts each line to UTF-16 and
 * lets SplitLine break it into blank-separated words, quoted words with escapes, and a trailing #
 * comment. Lines with no words are dropped but still counted, so line numbers match the file.
 * ShowWord is the reverse for one word: it writes the word bare when that reads back unchanged,
 * and otherwise quotes it using the escapes SplitLine accepts.
 */
#include "host/probe-host/script.h"

#include <cstdio>

#include "platform/text.h"

namespace probehost {

namespace {

// Splits one line (already UTF-16) into words.
bool SplitLine(const std::u16string& line, std::vector<std::u16string>& words, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char16_t c = line[i];
        // CR counts as a blank, so CRLF files split the same way as LF files.
        if (c == u' ' || c == u'\t' || c == u'\r') {
            ++i;
        } else if (c == u'#') {
            break;
        } else if (c == u'"') {
            std::u16string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char16_t d = line[i++];
                if (d == u'"') {
                    closed = true;
                    break;
                }
                if (d != u'\\') {
                    word.push_back(d);
                    continue;
                }
                // A backslash at the very end leaves the loop with the quote still open, which is
                // then reported as unclosed.
                if (i >= line.size()) break;
                d = line[i++];
                switch (d) {
                    case u'n':
                        word.push_back(u'\n');
                        break;
                    case u'r':
                        word.push_back(u'\r');
                        break;
                    case u't':
                        word.push_back(u'\t');
                        break;
                    case u'"':
                    case u'\\':
                        word.push_back(d);
                        break;
                    case u'u': {
                        const std::size_t close = line.find(u'}', i);
                        // The escape needs `{` and then hex digits up to the next `}` on the line.
                        if (i >= line.size() || line[i] != u'{' || close == std::u16string::npos) {
                            error = "\\u needs {hex}";
                            return false;
                        }
                        char32_t cp = 0;
                        for (std::size_t k = i + 1; k < close; ++k) {
                            const char16_t h = line[k];
                            const int digit = h >= u'0' && h <= u'9'   ? h - u'0'
                                              : h >= u'a' && h <= u'f' ? h - u'a' + 10
                                              : h >= u'A' && h <= u'F' ? h - u'A' + 10
                                                                       : -1;
                            // Before each digit the value must be at most 0x10FFF, so the largest
                            // possible result is 0x10FFF * 16 + 15 = 0x10FFFF; extra leading zeros
                            // are accepted.
                            if (digit < 0 || cp > 0x10FFF) {
                                error = "bad \\u{...} escape";
                                return false;
                            }
                            cp = cp * 16 + static_cast<char32_t>(digit);
                        }
                        platform::AppendUtf16(word, cp);
                        i = close + 1;
                        break;
                    }
                    default:
                        error = "unknown escape \\" + platform::Utf16ToUtf8(std::u16string(1, d));
                        return false;
                }
            }
            if (!closed) {
                error = "unclosed quote";
                return false;
            }
            words.push_back(std::move(word));
        } else {
            // An unquoted word runs to the next blank, taking quotes and backslashes literally.
            std::size_t end = i;
            while (end < line.size() && line[end] != u' ' && line[end] != u'\t' &&
                   line[end] != u'\r')
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptLine>& lines, std::string& error) {
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++number;
        std::vector<std::u16string> words;
        std::string lineError;
        if (!SplitLine(platform::Utf8ToUtf16(text.substr(start, end - start)), words, lineError)) {
            error = "line " + std::to_string(number) + ": " + lineError;
            return false;
        }
        if (!words.empty()) lines.push_back({number, std::move(words)});
        start = end + 1;
    }
    return true;
}

std::string ShowWord(const std::u16string& word) {
    // A word is bare only when it is non-empty and made of printable ASCII other than quote,
    // backslash and #. An empty word comes out as "" so it still reads back as a word.
    bool plain = !word.empty();
    for (char16_t c : word)
        if (c <= u' ' || c == u'"' || c == u'\\' || c == u'#' || c >= 0x7F) plain = false;
    if (plain) return platform::Utf16ToUtf8(word);
    std::string out = "\"";
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char16_t c = word[i];
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c == u'\r') {
            out += "\\r";
        } else if (c == u'\t') {
            out += "\\t";
        } else if (c < 0x20) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u{%X}", static_cast<unsigned>(c));
            out += escape;
        } else {
            std::size_t n = 1;
            // A high surrogate is converted together with the unit after it, so a surrogate pair
            // becomes one UTF-8 character.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < word.size()) n = 2;
            out += platform::Utf16ToUtf8(word.substr(i, n));
            i += n - 1;
        }
    }
    return out + "\"";
}

}  // namespace probehost
