/*
 * Backs Library with dlopen, dlsym and dlclose, and finds the program's folder through
 * /proc/self/exe.
 */
#include "platform/library.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

Library Library::Load(const std::string& path, std::string& error) {
    Library library;
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here rather than at the
    // first call.
    library.handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library.handle_) {
        const char* text = dlerror();
        error = text ? text : "cannot load " + path;
    }
    return library;
}

void* Library::Export(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

void Library::Unload() {
    // Clearing the handle first makes a second Unload, or the destructor after one, do nothing.
    if (void* handle = std::exchange(handle_, nullptr)) dlclose(handle);
}

}  // namespace platform

#include <unistd.h>

namespace platform {

std::string ExecutableDirectory() {
    char path[4096];
    // readlink adds no terminating zero, so the text is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    std::string text(path, static_cast<std::size_t>(length));
    // With no slash, npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_of('/') + 1);
}

}  // namespace platform
