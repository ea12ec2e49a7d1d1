// Session scripts: one command per line, words separated by blanks, "quoted text" with the escapes
// \" \\ \n \r \t and \u{hex} (any code point), # starts a comment.
#pragma once

#include <string>
#include <vector>

namespace probehost {

struct ScriptLine {
    int number;  // 1-based line number
    std::vector<std::u16string> words;
};

// Splits a script into its lines; false with `error` set for a malformed line.
bool ParseScript(const std::string& text, std::vector<ScriptLine>& lines, std::string& error);

// A word as the transcript shows it: plain when it has no blank or special character, else quoted.
std::string ShowWord(const std::u16string& word);

}  // namespace probehost
