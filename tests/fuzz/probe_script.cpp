// Fuzz target: any bytes as a probe-host session script. The reader either takes the script or
// names a malformed line; the lines it gives have numbers in order, and each word shown as the
// transcript shows it reads back as the same word.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/probe-host/script.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<probehost::ScriptLine> lines;
    std::string error;
    if (!probehost::ParseScript(text, lines, error)) {
        fuzz::Require(!error.empty(), "a refused script has a message");
        return 0;
    }
    int last = 0;
    for (const probehost::ScriptLine& line : lines) {
        fuzz::Require(line.number > last, "line numbers in order");
        last = line.number;
        fuzz::Require(!line.words.empty(), "no empty lines");
        std::string shown;
        for (const std::u16string& word : line.words)
            shown += (shown.empty() ? "" : " ") + probehost::ShowWord(word);
        std::vector<probehost::ScriptLine> again;
        std::string againError;
        fuzz::Require(probehost::ParseScript(shown, again, againError), "a shown line reads back");
        fuzz::Require(again.size() == 1 && again[0].words == line.words,
                      "a shown line reads back as the same words");
    }
    return 0;
}
