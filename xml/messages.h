// Every result text the engine produces comes from this one table. Texts are formatted with %s
// (a UTF-16 string) and %d (a decimal integer), in the order of the arguments.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace xml::detail {

enum class Msg {
    kIncorrect,       // "Incorrect %s at offset %d"
    kUnterminated,    // "%s at offset %d unterminated"
    kNoStartTag,      // "No start tag for end tag '%s' at offset %d"
    kEndTagMismatch,  // "End tag '%s' at offset %d does not match start tag '%s' at offset %d"
    kNotEnded,        // "Element '%s' at offset %d not ended"
    kEmptyDocument,   // "Empty document"
    kNoRoot,          // "No root element"
    kRootSibling,     // "Root element has sibling"
    kTooLong,         // "%s at offset %d too long"
    kWideChars,       // "%s%d wide chars"
    kBytesToWide,     // "%s%d bytes to %d wide chars"
    kWideToBytes,     // "%d wide chars to %s%d bytes"
    kCount            // not a message: the number of them
};

// One argument: a string or an integer.
struct MsgArg {
    MsgArg(std::u16string_view s) : text(s), isText(true) {}
    MsgArg(const char16_t* s) : text(s), isText(true) {}
    MsgArg(const std::u16string& s) : text(s), isText(true) {}
    MsgArg(int64_t n) : number(n) {}
    MsgArg(int32_t n) : number(n) {}
    std::u16string_view text;
    int64_t number = 0;
    bool isText = false;
};

std::u16string FormatMsg(Msg msg, std::initializer_list<MsgArg> args = {});
void AppendDecimal(std::u16string& out, int64_t n);

}  // namespace xml::detail
