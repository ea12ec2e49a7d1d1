/*
 * Builds the engine's result texts by taking the format for a Msg from a table indexed by the enum
 * and replacing each %s or %d with the next argument in order. Strings are appended as they are,
 * and numbers are written in decimal by AppendDecimal.
 */
#include "xml/messages.h"

#include <iterator>

namespace xml::detail {

namespace {

constexpr const char16_t* kFormats[] = {
    u"Incorrect %s at offset %d",
    u"%s at offset %d unterminated",
    u"No start tag for end tag '%s' at offset %d",
    u"End tag '%s' at offset %d does not match start tag '%s' at offset %d",
    u"Element '%s' at offset %d not ended",
    u"Empty document",
    u"No root element",
    u"Root element has sibling",
    u"%s at offset %d too long",
    u"%s%d wide chars",
    u"%s%d bytes to %d wide chars",
    u"%d wide chars to %s%d bytes",
};
static_assert(std::size(kFormats) == static_cast<size_t>(Msg::kCount), "one format per message");

}  // namespace

void AppendDecimal(std::u16string& out, int64_t n) {
    // Written backwards from the end of the buffer, then appended in one piece.
    char16_t digits[24];
    int first = 24;
    // Negating in unsigned arithmetic also covers INT64_MIN, whose magnitude does not fit in
    // int64_t. Twenty digits and a sign fit in the 24 units.
    uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    do {
        digits[--first] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // For -45, '5' and '4' are written, then '-'. That leaves first at 21, so three units are
    // appended.
    if (n < 0) digits[--first] = u'-';
    out.append(digits + first, static_cast<size_t>(24 - first));
}

std::u16string FormatMsg(Msg msg, std::initializer_list<MsgArg> args) {
    std::u16string out;
    const MsgArg* arg = args.begin();
    for (const char16_t* f = kFormats[static_cast<int>(msg)]; *f != 0; ++f) {
        // The argument's own kind decides text or number, not the letter after '%'. Once the
        // arguments run out, the rest of the format is copied as it is, percent signs included.
        if (*f == u'%' && (f[1] == u's' || f[1] == u'd') && arg != args.end()) {
            if (arg->isText)
                out.append(arg->text);
            else
                AppendDecimal(out, arg->number);
            ++arg;
            // Steps onto the conversion letter, so the loop's increment moves past it.
            ++f;
        } else {
            out.push_back(*f);
        }
    }
    return out;
}

}  // namespace xml::detail
