/*
 * Loads a dynamic library from a UTF-8 path, looks up its exports and unloads it, and finds the
 * directory of the running executable.
 */
#include "platform/library.h"

#include <windows.h>

#include <utility>

#include "platform/text.h"

namespace platform {

Library Library::Load(const std::string& path, std::string& error) {
    Library library;
    const std::u16string wide = Utf8ToUtf16(path);
    library.handle_ = LoadLibraryW(reinterpret_cast<const wchar_t*>(wide.c_str()));
    // On failure the returned library is empty and error names the path and the system error code.
    if (!library.handle_)
        error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return library;
}

void* Library::Export(const char* name) const {
    return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
                   : nullptr;
}

void Library::Unload() {
    // Exchanging first means a second Unload finds null and frees nothing.
    if (void* handle = std::exchange(handle_, nullptr)) FreeLibrary(static_cast<HMODULE>(handle));
}

}  // namespace platform

namespace platform {

std::string ExecutableDirectory() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // Zero is failure, and a length of MAX_PATH means the name was truncated.
    if (length == 0 || length >= MAX_PATH) return {};
    std::string text = Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(path), length));
    // Keeps the trailing separator; with none, npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_of("\\/") + 1);
}

}  // namespace platform
