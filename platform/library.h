// Loading an add-in library and finding its exports: LoadLibraryW on Windows, dlopen elsewhere.
#pragma once

#include <string>

namespace platform {

class Library {
public:
    Library() = default;
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library();

    // Loads the library at `path` (UTF-8). On failure the library is empty and `error` says why.
    static Library Load(const std::string& path, std::string& error);

    explicit operator bool() const { return handle_ != nullptr; }
    // The address of the export `name`, or null.
    void* Export(const char* name) const;
    // Unloads the library now.
    void Unload();

private:
    void* handle_ = nullptr;
};

}  // namespace platform

namespace platform {

// The folder of the running program (UTF-8, with a trailing separator), or "" when unknown.
std::string ExecutableDirectory();

}  // namespace platform
