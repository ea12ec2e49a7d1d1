// The tokenizer: one token of character data or markup per call.
//
// Token grammar, by the characters after '<':
//   name-start char  start tag up to '>' outside a quoted value; "/>" after the name, whitespace
//                    or a closing quote makes it empty
//   '/'              end tag up to '>'
//   '?'              processing instruction up to "?>"
//   "!--"            comment up to "-->"
//   "![C"            CDATA section up to "]]>"
//   "!D"             document type up to its own '>', inner declarations tokenized inside it
//   "!E" "!A" "!N"   declaration up to '>' outside quotes
// Anything else is rejected and scanned to its '>' (or up to the next '<'). Character data runs up
// to '<'; a '>' inside it ends the token after the '>'.
#include <vantrel/xml/xml_document.h>
#include "xml/char_classes.h"
#include "xml/messages.h"
#include "xml/tag_scan.h"

namespace xml {

using detail::FormatMsg;
using detail::Is;
using detail::IsSpace;
using detail::Msg;

namespace {

int32_t Finish(TagScanner& s, NodeToken& t, int32_t type, int32_t endOffset) {
    s.position = endOffset + 1;
    t.length = s.position - t.start;
    t.type = type;
    return type;
}

int32_t Unterminated(TagScanner& s, NodeToken& t, const char16_t* what, int32_t textEnd) {
    t.text = FormatMsg(Msg::kUnterminated, {what, t.start});
    t.flags = 0;
    return Finish(s, t, TOKEN_ERROR, textEnd - 1);
}

int32_t TextEnd(const char16_t* x, int32_t from) {
    while (x[from] != 0)
        ++from;
    return from;
}

// Scans to the end of a multi-character terminator ("-->", "?>", "]]>"): the first '>' at or after
// 'from' preceded by the rest of the terminator, at a text offset above the terminator's length.
int32_t ScanTerminator(const char16_t* x, int32_t from, char16_t before, int32_t termLength) {
    for (int32_t j = from;; ++j) {
        char16_t c = x[j];
        if (c == 0) return -1;
        if (c != u'>' || j <= termLength) continue;
        if (x[j - 1] != before) continue;
        if (termLength == 3 && x[j - 2] != before) continue;
        return j;
    }
}

int32_t ScanDeclaration(const char16_t* x, int32_t from) {
    bool inDouble = false, inSingle = false;
    for (int32_t j = from;; ++j) {
        char16_t c = x[j];
        if (c == 0) return -1;
        if (c == u'>' && !inDouble && !inSingle) return j;
        if (c == u'"' && !inSingle) inDouble = !inDouble;
        if (c == u'\'' && !inDouble) inSingle = !inSingle;
    }
}

// A rejected token: scanned to its '>' outside quotes, or up to the next '<'.
int32_t Rejected(TagScanner& s, NodeToken& t, const char16_t* what, int32_t from) {
    const char16_t* x = s.text;
    t.text = FormatMsg(Msg::kIncorrect, {what, t.start});
    int32_t end = detail::ScanQuotedTag(x, from, from, true);
    if (end == -1) return Unterminated(s, t, u"tag", TextEnd(x, from));
    if (end < -1) return Finish(s, t, TOKEN_ERROR, -end - 2 - 1);
    return Finish(s, t, TOKEN_ERROR, end);
}

// The document type after "<!D": skipped up to its own '>', with the declarations, comments and
// processing instructions inside it tokenized so that a '>' inside them does not end it.
int32_t DocumentType(TagScanner& s, NodeToken& t) {
    const char16_t* x = s.text;
    int32_t j = t.start + 3;
    for (;;) {
        char16_t c = x[j];
        if (c == 0) return Unterminated(s, t, u"Doctype", j);
        if (c == u'>') {
            t.text.clear();
            return Finish(s, t, NODE_DOCTYPE, j);
        }
        if (c != u'<') {
            ++j;
            continue;
        }
        char16_t c1 = x[j + 1];
        int32_t end;
        const char16_t* rejected = nullptr;
        int32_t rejectFrom = 0;
        if (c1 == 0) return Unterminated(s, t, u"Doctype", j + 1);
        if (Is(c1, detail::kNameStart)) {
            end = detail::ScanQuotedTag(x, j + 2, j + 2, false);
        } else if (c1 == u'/') {
            end = j + 2;
            while (x[end] != 0 && x[end] != u'>')
                ++end;
            if (x[end] == 0) end = -1;
        } else if (c1 == u'?') {
            end = ScanTerminator(x, j + 2, u'?', 2);
        } else if (c1 == u'!') {
            char16_t c2 = x[j + 2];
            if (c2 == 0) return Unterminated(s, t, u"Doctype", j + 2);
            if (c2 == u'-') {
                char16_t c3 = x[j + 3];
                if (c3 == 0) return Unterminated(s, t, u"Doctype", j + 3);
                if (c3 == u'-') {
                    end = ScanTerminator(x, j + 4, u'-', 3);
                } else {
                    rejected = u"comment tag";
                    rejectFrom = j + 4;
                }
            } else if (c2 == u'E' || c2 == u'A' || c2 == u'N') {
                end = ScanDeclaration(x, j + 3);
            } else {
                rejected = u"! tag";
                rejectFrom = j + 3;
            }
        } else {
            rejected = u"tag name character";
            rejectFrom = j + 2;
        }
        if (rejected != nullptr) {
            end = detail::ScanQuotedTag(x, rejectFrom, rejectFrom, true);
            if (end < -1) {
                // A '<' before the rejected declaration's '>' ends the whole token there.
                t.text = FormatMsg(Msg::kIncorrect, {rejected, t.start});
                return Finish(s, t, TOKEN_ERROR, -end - 2 - 1);
            }
        }
        if (end < 0) return Unterminated(s, t, u"Doctype", TextEnd(x, j));
        j = end + 1;
    }
}

}  // namespace

int32_t NextToken(TagScanner& s, NodeToken& t) {
    const char16_t* x = s.text;
    const int32_t st = s.position;
    t.start = st;
    t.flags = 0;
    t.nameStart = 0;
    t.nameLength = 0;
    if (!t.text.empty()) t.text.clear();
    char16_t c = x[st];
    if (c == 0) {
        t.type = 0;
        t.length = 0;
        return TOKEN_END_OF_TEXT;
    }

    if (c != u'<') {
        int32_t i = st;
        if (IsSpace(c)) {
            while (IsSpace(x[i]))
                ++i;
            if (x[i] == u'<' || x[i] == 0) return Finish(s, t, NODE_WHITESPACE, i - 1);
        }
        // The character that starts the text is taken as it is, even a '>'.
        ++i;
        while (!Is(x[i], detail::kTextStop))
            ++i;
        return Finish(s, t, NODE_TEXT, x[i] == u'>' ? i : i - 1);
    }

    char16_t c1 = x[st + 1];
    if (Is(c1, detail::kNameStart)) {
        int32_t nameEnd = st + 1;
        while (!Is(x[nameEnd], detail::kNameEnd))
            ++nameEnd;
        int32_t end = detail::ScanQuotedTag(x, st + 2, st + 2, false);
        if (end < 0 || x[nameEnd] == 0) return Unterminated(s, t, u"Element tag", TextEnd(x, st));
        t.nameStart = st + 1;
        t.nameLength = nameEnd - (st + 1);
        if (detail::IsEmptyElementTag(x, nameEnd, end)) t.flags = TOKEN_EMPTY_ELEMENT;
        if (end - st + 1 > MAX_START_TAG_LENGTH) {
            // The index cannot hold the length of such a tag: reject it instead.
            t.flags = 0;
            t.text = FormatMsg(Msg::kTooLong, {u"Element tag", st});
            return Finish(s, t, TOKEN_ERROR, end);
        }
        return Finish(s, t, NODE_ELEMENT, end);
    }
    switch (c1) {
        case 0:
            return Unterminated(s, t, u"tag", st + 1);
        case u'/': {
            int32_t nameEnd = st + 2;
            while (!Is(x[nameEnd], detail::kNameEnd))
                ++nameEnd;
            int32_t end = nameEnd;
            while (x[end] != 0 && x[end] != u'>')
                ++end;
            if (x[end] == 0) return Unterminated(s, t, u"Element end tag", end);
            s.nameStart = st + 2;
            s.nameEnd = nameEnd - 1;
            if (end - st + 1 > MAX_END_TAG_LENGTH) {
                t.text = FormatMsg(Msg::kTooLong, {u"Element end tag", st});
                return Finish(s, t, TOKEN_ERROR, end);
            }
            return Finish(s, t, TOKEN_END_TAG, end);
        }
        case u'?': {
            int32_t nameEnd = st + 2;
            while (!Is(x[nameEnd], detail::kNameEnd))
                ++nameEnd;
            int32_t end = ScanTerminator(x, st + 2, u'?', 2);
            if (end < 0) return Unterminated(s, t, u"Processing instruction", TextEnd(x, st));
            t.nameStart = st + 2;
            t.nameLength = nameEnd - (st + 2);
            return Finish(s, t, NODE_PI, end);
        }
        case u'!': {
            char16_t c2 = x[st + 2];
            if (c2 == 0) return Unterminated(s, t, u"tag", st + 2);
            if (c2 == u'-') {
                char16_t c3 = x[st + 3];
                if (c3 == 0) return Unterminated(s, t, u"tag", st + 3);
                if (c3 != u'-') return Rejected(s, t, u"comment tag", st + 4);
                int32_t end = ScanTerminator(x, st + 4, u'-', 3);
                if (end < 0) return Unterminated(s, t, u"Comment", TextEnd(x, st));
                return Finish(s, t, NODE_COMMENT, end);
            }
            if (c2 == u'[') {
                char16_t c3 = x[st + 3];
                if (c3 == 0) return Unterminated(s, t, u"tag", st + 3);
                if (c3 != u'C') return Rejected(s, t, u"tag", st + 4);
                int32_t end = ScanTerminator(x, st + 4, u']', 3);
                if (end < 0) return Unterminated(s, t, u"CDATA Section", TextEnd(x, st));
                return Finish(s, t, NODE_CDATA, end);
            }
            if (c2 == u'D') return DocumentType(s, t);
            if (c2 == u'E' || c2 == u'A' || c2 == u'N') {
                int32_t end = ScanDeclaration(x, st + 3);
                if (end < 0) return Unterminated(s, t, u"Doctype", TextEnd(x, st));
                return Finish(s, t, NODE_DOCTYPE, end);
            }
            return Rejected(s, t, u"! tag", st + 3);
        }
        default:
            return Rejected(s, t, u"tag name character", st + 2);
    }
}

}  // namespace xml
