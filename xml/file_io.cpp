// Whole-file reading and writing with byte-order-mark detection, and the load/save summaries.
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <vantrel/xml/xml_document.h>
#include "xml/detail.h"
#include "xml/messages.h"

namespace xml {

using detail::FormatMsg;
using detail::Msg;

namespace {

constexpr const char16_t* kUtf16Prefix = u"UTF-16LE BOM + ";
constexpr const char16_t* kUtf8Prefix = u"UTF-8 BOM + ";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::FILE* OpenFile(const char16_t* path, bool write) {
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // A directory opens for reading on some systems and then looks endless; on others the open
    // fails as if access were denied. Either way the cause is the same.
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::path(std::u16string(path)), ec)) {
        errno = EISDIR;
        return nullptr;
    }
#ifdef _WIN32
    // The C library's wide-name open: the name reaches the file system unchanged.
    return _wfopen(reinterpret_cast<const wchar_t*>(path), write ? L"wb" : L"rb");
#else
    std::u16string name(path);
    return std::fopen(U16ToUtf8(name).c_str(), write ? "wb" : "rb");
#endif
}

// Decodes `size` bytes of UTF-8 from the file into text, a piece at a time: the file's bytes are
// never held whole beside the text, and each piece is decoded into a small buffer that stays in
// the cache and then appended, so the text is written once (not cleared first). A zero byte ends
// the text, as in Utf8ToUtf16.
bool ReadUtf8(std::FILE* file, size_t size, std::u16string& text, int32_t& units) {
    constexpr size_t kPiece = 1 << 16;
    std::unique_ptr<uint8_t[]> piece(new uint8_t[kPiece + 4]);
    std::unique_ptr<char16_t[]> decoded(new char16_t[kPiece + 4]);
    text.clear();
    detail::ReserveText(text, size);  // a byte gives at most one unit
    units = 0;
    size_t carried = 0;  // bytes of a sequence the last piece cut off
    for (size_t left = size; left > 0;) {
        const size_t take = left < kPiece ? left : kPiece;
        if (std::fread(piece.get() + carried, 1, take, file) != take) return false;
        left -= take;
        const auto count = static_cast<int32_t>(carried + take);
        int32_t consumed;
        bool ended;
        const int32_t made =
            Utf8PieceToUtf16(decoded.get(), piece.get(), count, left == 0, consumed, ended);
        text.append(decoded.get(), static_cast<size_t>(made));
        units += made;
        if (ended) break;
        carried = static_cast<size_t>(count - consumed);
        std::memmove(piece.get(), piece.get() + consumed, carried);
    }
    return true;
}

// Closes the file; false (errno set) when buffered data could not be written.
bool Close(File& file) {
    return std::fclose(file.release()) == 0;
}

}  // namespace

std::u16string ErrnoText() {
    std::u16string text = Utf8ToU16(std::strerror(errno));
    size_t cut = text.find_first_of(u"\r\n");
    if (cut != std::u16string::npos) text.resize(cut);
    return text;
}

bool ReadTextFile(const char16_t* path, std::u16string& text, std::u16string* summary,
                  uint32_t* flags) {
    File file(OpenFile(path, false));
    if (!file) {
        if (summary != nullptr) *summary = ErrnoText();
        return false;
    }
    auto fail = [&]() {
        if (errno == 0) errno = EIO;
        if (summary != nullptr) *summary = ErrnoText();
        return false;
    };
    uint32_t f = flags != nullptr ? *flags : 0;
    const char16_t* prefix = u"";
    errno = 0;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return fail();
    long size = std::ftell(file.get());
    if (size < 0) return fail();
    if (size > 0x7FFFFFF0L) {
        errno = EFBIG;
        return fail();
    }
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return fail();

    unsigned char mark[3] = {0, 0, 0};
    size_t markLength = size < 3 ? static_cast<size_t>(size) : 3;
    if (markLength > 0 && std::fread(mark, 1, markLength, file.get()) != markLength) return fail();

    std::u16string result;
    std::u16string message;
    if (markLength >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        f |= DOC_UTF16;
        prefix = kUtf16Prefix;
        if (std::fseek(file.get(), 2, SEEK_SET) != 0) return fail();
        size_t units = static_cast<size_t>(size - 2) / 2;
        detail::ReserveText(result, units);
        result.resize(units);
        if constexpr (std::endian::native == std::endian::little) {
            // The file's units are the text's: read them in place.
            if (units > 0 && std::fread(result.data(), 2, units, file.get()) != units)
                return fail();
        } else {
            std::vector<unsigned char> bytes(units * 2);
            if (units > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
                return fail();
            for (size_t i = 0; i < units; ++i)
                result[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        }
        message = FormatMsg(Msg::kWideChars, {prefix, static_cast<int32_t>(units)});
    } else {
        long dataLength = size;
        if (markLength == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
            f |= DOC_UTF8_BOM;
            prefix = kUtf8Prefix;
            dataLength = size - 3;
        } else {
            f &= ~(DOC_UTF16 | DOC_UTF8_BOM);
            if (std::fseek(file.get(), 0, SEEK_SET) != 0) return fail();
        }
        int32_t units = 0;
        if (dataLength > 0 && !ReadUtf8(file.get(), static_cast<size_t>(dataLength), result, units))
            return fail();
        message = FormatMsg(Msg::kBytesToWide, {prefix, static_cast<int32_t>(dataLength), units});
    }
    text = std::move(result);
    if (summary != nullptr) *summary = std::move(message);
    file.reset();
    if (flags != nullptr) *flags = f;
    return true;
}

bool WriteTextFile(const char16_t* path, const std::u16string& text, std::u16string* summary,
                   const uint32_t* flags) {
    File file(OpenFile(path, true));
    if (!file) {
        if (summary != nullptr) *summary = ErrnoText();
        return false;
    }
    uint32_t f = flags != nullptr ? *flags : 0;
    bool ok = true;
    std::u16string message;
    errno = 0;
    if (f & DOC_UTF16) {
        static const unsigned char kMark[2] = {0xFF, 0xFE};
        ok = std::fwrite(kMark, 1, 2, file.get()) == 2;
        if (ok && !text.empty()) {
            std::vector<unsigned char> bytes(text.size() * 2);
            for (size_t i = 0; i < text.size(); ++i) {
                bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
                bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
            }
            ok = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
        }
        message = FormatMsg(Msg::kWideChars, {kUtf16Prefix, static_cast<int32_t>(text.size())});
    } else {
        const char16_t* prefix = u"";
        if (f & DOC_UTF8_BOM) {
            static const unsigned char kMark[3] = {0xEF, 0xBB, 0xBF};
            if (std::fwrite(kMark, 1, 3, file.get()) == 3) prefix = kUtf8Prefix;
        }
        int32_t length = static_cast<int32_t>(text.size());
        int32_t n = 0;
        if (!text.empty()) {
            n = Utf16ToUtf8(nullptr, text.data(), length, 0);
            std::vector<uint8_t> bytes(static_cast<size_t>(n) + 1);
            Utf16ToUtf8(bytes.data(), text.data(), length, n);
            ok = std::fwrite(bytes.data(), 1, static_cast<size_t>(n), file.get()) ==
                 static_cast<size_t>(n);
        }
        message = FormatMsg(Msg::kWideToBytes, {length, prefix, n});
    }
    // A failed close can lose buffered data: it fails the save like a failed write.
    if (!Close(file)) ok = false;
    if (summary != nullptr) {
        if (ok) {
            *summary = std::move(message);
        } else {
            if (errno == 0) errno = EIO;
            *summary = ErrnoText();
        }
    }
    return ok;
}

bool CXmlDocument::LoadFile(const char16_t* path) {
    std::u16string text;
    std::u16string summary;
    uint32_t flags = flags_;
    if (!ReadTextFile(path, text, &summary, &flags)) {
        result_ = std::move(summary);
        return false;
    }
    text_ = std::move(text);
    flags_ = flags;
    result_ = std::move(summary);
    return Parse();
}

bool CXmlDocument::SaveFile(const char16_t* path) {
    return WriteTextFile(path, text_, &result_, &flags_);
}

std::u16string DeclaredEncoding(const char16_t* text) {
    if (text == nullptr) return {};
    const char16_t* lt = text;
    while (*lt != 0 && *lt != u'<')
        ++lt;
    if (lt[0] != u'<' || lt[1] != u'?') return {};
    const char16_t* end = lt + 2;
    while (*end != 0 && !(end[0] == u'?' && end[1] == u'>'))
        ++end;
    if (*end == 0) return {};
    CXmlDocument declaration(std::u16string(lt, end + 2));
    if (declaration.NextNode(0) != NODE_PI) return {};
    return declaration.GetAttribute(u"encoding");
}

}  // namespace xml
