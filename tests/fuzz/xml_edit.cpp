// Fuzz target: a document, then a sequence of writer and CXmlAccess operations with arguments and
// flags taken from the input (names, values and markup fragments of any length, well formed or
// not, null or empty). While the document is well formed and every markup edit wrote a well-formed
// fragment, the edited index must equal the index of a fresh parse of the text after every
// operation.
//
// Input: a flags byte, the document, then per operation an operation byte and its arguments.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <vantrel/xml/xml_access.h>
#include "tests/fuzz/fuzz_support.h"
#include "tests/xml/index_match.h"

using namespace xml;

namespace {

constexpr uint32_t kWriteFlags = WRITE_CDATA | WRITE_NO_BREAKS | WRITE_SPACED_EMPTY |
                                 WRITE_KEEP_REFS | WRITE_NO_END_TAG | WRITE_ESCAPE_QUOTES |
                                 WRITE_REPLACE_CONTENT | WRITE_BEFORE | WRITE_CHILD;

// A text argument: null, empty, or up to `max` bytes of the input as UTF-8.
struct Text {
    std::optional<std::u16string> value;
    const char16_t* get() const { return value ? value->c_str() : nullptr; }
};

Text TakeText(fuzz::Reader& in, size_t max) {
    const uint8_t kind = in.Byte();
    if (kind == 0) return {};
    if (kind == 1) return {std::u16string()};
    std::u16string text = Utf8ToU16(in.Bytes(max));
    if (std::getenv("FUZZ_TRACE")) std::fprintf(stderr, "arg: %s\n", U16ToUtf8(text).c_str());
    return {std::move(text)};
}

uint32_t TakeFlags(fuzz::Reader& in) {
    const uint8_t kind = in.Byte();
    const uint32_t bits = in.U32();
    return kind & 1 ? bits : bits & kWriteFlags;
}

void CheckIndex(const CXmlAccess& access) {
    const CXmlDocument& doc = access.Document();
    // An ill-formed document keeps the repaired index its parse built, patched by every edit as
    // the edit's own text reads; edits never parse the whole text again. So only a document still
    // well formed is held to a fresh parse.
    if (!doc.CheckWellFormed()) return;
    CXmlDocument fresh;
    fresh.SetFlags(doc.GetFlags() & DOC_IGNORE_CASE);
    if (!fresh.SetDocumentText(doc.GetDocumentText())) return;
    const ::testing::AssertionResult same = xml::testing::IndexMatchesParse(doc);
    if (!same) {
        std::fprintf(stderr, "index differs from a fresh parse: %s\ntext: %s\n", same.message(),
                     U16ToUtf8(doc.GetDocumentText()).c_str());
        std::abort();
    }
}

// Applies one operation; false when it wrote an ill-formed markup fragment or a declaration's raw
// data into the text. Such a
// fragment goes in as plain text while the index keeps the fragment's own reading of it, so from
// then on the text and a fresh parse of it may disagree (a stray "<b/" before "<b/>" reads as one
// tag) although the document still counts as well formed.
bool Apply(CXmlAccess& access, fuzz::Reader& in) {
    CXmlDocument& doc = access.Document();
    // Rewriting a current declaration writes its data as it is, too.
    const bool declaration = doc.CurrentNodeLength() != 0 && doc.CurrentNodeType() == NODE_DOCTYPE;
    // A markup edit that failed with a parse message inserted an ill-formed fragment.
    auto markup = [&doc](bool done) { return done || doc.GetResultText().empty(); };
    bool inStep = true;
    const uint8_t op = in.Byte();
    if (std::getenv("FUZZ_TRACE")) std::fprintf(stderr, "op %d\n", op % 44);
    switch (op % 44) {
        case 0:
            access.ResetPosition();
            break;
        case 1:
            access.ResetMainPosition();
            break;
        case 2:
            access.ResetChildPosition();
            break;
        case 3:
            access.FindElement(TakeText(in, 40).get());
            break;
        case 4:
            access.FindChildElement(TakeText(in, 40).get());
            break;
        case 5:
            access.EnterElement();
            break;
        case 6:
            access.LeaveElement();
            break;
        case 7: {
            Text name = TakeText(in, 20), value = TakeText(in, 200);
            access.AddElement(name.get(), value.get());
            break;
        }
        case 8: {
            Text name = TakeText(in, 20), value = TakeText(in, 200);
            access.AddChildElement(name.get(), value.get());
            break;
        }
        case 9: {
            Text name = TakeText(in, 20), value = TakeText(in, 200);
            access.InsertChildElement(name.get(), value.get());
            break;
        }
        case 10:
            inStep = markup(access.AddMarkup(TakeText(in, 2000).get()));
            break;
        case 11:
            inStep = markup(access.InsertMarkup(TakeText(in, 2000).get()));
            break;
        case 12:
            inStep = markup(access.AddChildMarkup(TakeText(in, 2000).get()));
            break;
        case 13:
            inStep = markup(access.InsertChildMarkup(TakeText(in, 2000).get()));
            break;
        case 14: {
            Text name = TakeText(in, 20), value = TakeText(in, 200);
            access.SetAttribute(name.get(), value.get());
            break;
        }
        case 15:
            access.SetAttribute(TakeText(in, 20).get(), static_cast<int32_t>(in.U32()));
            break;
        case 16: {
            Text name = TakeText(in, 20);
            const int64_t v = static_cast<int64_t>(uint64_t{in.U32()} << 32 | in.U32());
            access.SetAttribute(name.get(), v);
            break;
        }
        case 17: {
            Text name = TakeText(in, 20);
            access.SetAttribute(name.get(), uint64_t{in.U32()} << 32 | in.U32());
            break;
        }
        case 18: {
            Text name = TakeText(in, 20);
            access.SetAttribute(name.get(), (in.Byte() & 1) != 0);
            break;
        }
        case 19: {
            Text name = TakeText(in, 20), value = TakeText(in, 200);
            access.SetChildAttribute(name.get(), value.get());
            break;
        }
        case 20:
            access.SetChildAttribute(TakeText(in, 20).get(), static_cast<int32_t>(in.U32()));
            break;
        case 21: {
            Text value = TakeText(in, 400);
            if (access.SetElementText(value.get(), TakeFlags(in)) && declaration) inStep = false;
            break;
        }
        case 22: {
            Text value = TakeText(in, 400);
            access.SetChildText(value.get(), TakeFlags(in));
            break;
        }
        case 23: {
            Text path = TakeText(in, 60), value = TakeText(in, 200);
            access.SetTextAtPath(path.get(), value.get(), TakeFlags(in));
            break;
        }
        case 24:
            access.RemoveAttribute(TakeText(in, 20).get());
            break;
        case 25:
            access.RemoveChildAttribute(TakeText(in, 20).get());
            break;
        case 26:
            access.RemoveElement();
            break;
        case 27:
            access.RemoveChildElement();
            break;
        case 28:
            access.RemoveCurrentNode();
            break;
        case 29:
            access.SearchElemDepthFirst(TakeText(in, 20).get());
            break;
        case 30:
            access.SearchElemBreadtheFirst(TakeText(in, 20).get());
            break;
        case 31: {
            Text name = TakeText(in, 20), value = TakeText(in, 200);
            doc.AddElement(name.get(), value.get(), TakeFlags(in));
            break;
        }
        case 32: {
            const int32_t type = static_cast<int32_t>(in.U32() & 0x80FF);
            Text data = TakeText(in, 400);
            const uint32_t flags = TakeFlags(in);
            if (std::getenv("FUZZ_TRACE")) std::fprintf(stderr, "AddNode %d %x\n", type, flags);
            // A declaration's data is written as it is, markup or not.
            if (doc.AddNode(type, data.get(), flags) && type == NODE_DOCTYPE) inStep = false;
            break;
        }
        case 33: {
            Text fragment = TakeText(in, 2000);
            const uint32_t flags = TakeFlags(in);
            if (std::getenv("FUZZ_TRACE"))
                std::fprintf(stderr, "AddMarkup %s %x main %d child %d\n",
                             fragment.value ? U16ToUtf8(*fragment.value).c_str() : "(null)", flags,
                             doc.MainPosition(), doc.ChildPosition());
            inStep = markup(doc.AddMarkup(fragment.get(), flags));
            break;
        }
        case 34:
            inStep = markup(doc.ReplaceInnerMarkup(TakeText(in, 2000).get()));
            break;
        case 35:
            doc.NextNode(static_cast<int32_t>(in.U32()));
            break;
        case 36:
            access.SavePosition(TakeText(in, 8).get());
            break;
        case 37:
            access.RestorePosition(TakeText(in, 8).get());
            break;
        case 38: {
            const Handle h = in.Byte() & 1 ? doc.ChildPosition() : doc.MainPosition();
            Text value = TakeText(in, 200);
            if (doc.SetElementText(h, value.get(), TakeFlags(in)) && declaration) inStep = false;
            break;
        }
        case 39: {
            const Handle h = in.Byte() & 1 ? doc.ChildPosition() : doc.MainPosition();
            Text name = TakeText(in, 20);
            doc.SetAttribute(h, name.get(), static_cast<int32_t>(in.U32()));
            break;
        }
        case 40: {
            CXmlAccess copy(access);
            access = copy;
            break;
        }
        case 41: {
            Text name = TakeText(in, 20);
            int32_t i = 0;
            int64_t l = 0;
            bool b = false;
            std::u16string s;
            access.ReadAttribute(name.get(), i);
            access.ReadAttribute(name.get(), l);
            access.ReadAttribute(name.get(), b);
            access.ReadChildAttribute(name.get(), s);
            access.GetAttributeName(static_cast<int32_t>(in.U32()));
            break;
        }
        case 42: {
            Text name = TakeText(in, 20);
            doc.FindPrevElement(name.get());
            doc.FindPrevChildElement(name.get());
            break;
        }
        default:
            doc.RemoveAttribute(in.Byte() & 1 ? doc.ChildPosition() : doc.MainPosition(),
                                TakeText(in, 20).get());
            break;
    }
    // What every edit leaves readable.
    access.GetElementText();
    access.GetChildText();
    access.GetMarkup();
    access.GetName();
    return inStep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader in(data, size);
    const uint8_t flags = in.Byte();
    CXmlAccess access;
    if (flags & 1) access.Document().SetFlags(DOC_IGNORE_CASE);
    access.SetDocumentText(Utf8ToU16(in.Bytes(4000)).c_str());
    CheckIndex(access);
    // FUZZ_TRACE=1 with one input shows the text after each operation.
    static const bool trace = std::getenv("FUZZ_TRACE") != nullptr;
    bool inStep = true;
    for (int n = 0; n < 64 && !in.Empty(); ++n) {
        if (trace)
            std::fprintf(stderr, "text: %s\nelements %d used %d main %d child %d\n",
                         U16ToUtf8(access.GetDocumentText()).c_str(),
                         access.Document().ElementCount(), access.Document().UsedCount(),
                         access.Document().MainPosition(), access.Document().ChildPosition());
        inStep = Apply(access, in) && inStep;
        if (inStep) CheckIndex(access);
    }
    return 0;
}
