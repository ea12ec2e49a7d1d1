// Fuzz target: xmltool's command line, run in-process: a verb (known or not), any number of
// arguments, queries and names from the input, check's --assume-utf8, and files that hold the
// input's bytes, are missing, are a directory, or are where recode writes. File arguments always
// name the target's own temporary files, so that nothing outside them is read or written.
//
// Input: verb byte, argument count, per argument a kind byte (and text), then the file's bytes.
#include <sys/stat.h>

#include <cerrno>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "xml/tool/xmltool.h"

namespace {

const char* const kVerbs[] = {"check",  "count",  "find", "attr", "markup", "nodes",
                              "recode", "--help", "-h",   "help", ""};

// Which arguments after the verb name files: all for check, the first (and recode's second).
bool IsFileArgument(const std::string& verb, size_t index) {
    if (verb == "check") return true;
    if (verb == "recode") return index < 2;
    return index == 0 && (verb == "count" || verb == "find" || verb == "attr" || verb == "markup" ||
                          verb == "nodes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = fuzz::TempPath(".in"), output = fuzz::TempPath(".out"),
                             missing = fuzz::TempPath(".missing"), dir = fuzz::TempPath(".dir");
    static const bool made = mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
    (void)made;

    fuzz::Reader in(data, size);
    const uint8_t verbByte = in.Byte();
    std::string verb = verbByte < 200 ? kVerbs[verbByte % std::size(kVerbs)] : in.Bytes(12);
    std::vector<std::string> args{"xmltool", verb};
    const int count = in.Byte() % 8;
    for (int i = 0; i < count; ++i) {
        const uint8_t kind = in.Byte();
        if (verb == "check" && kind % 8 == 7) {
            args.push_back("--assume-utf8");  // an option in front, a missing file further on
        } else if (IsFileArgument(verb, args.size() - 2)) {
            const std::string* files[] = {&input, &missing, &dir, &output};
            args.push_back(*files[kind % 4]);
        } else {
            args.push_back(in.Bytes(60));
        }
    }
    if (!fuzz::WriteBytes(input, in.Rest())) return 0;
    std::remove(output.c_str());

    // Arguments end at their first 0 byte, as on a real command line.
    std::vector<std::vector<char>> storage;
    std::vector<char*> argv;
    for (const std::string& a : args) {
        storage.emplace_back(a.c_str(), a.c_str() + std::char_traits<char>::length(a.c_str()) + 1);
    }
    for (auto& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = XmlToolMain(static_cast<int>(args.size()), argv.data());
    fuzz::Require(status >= 0 && status <= 2, "exit status 0, 1 or 2");
    std::fflush(stdout);
    return 0;
}
