/*
 * Moving passes the loaded handle to the new owner and empties the source, so only the last owner
 * unloads it.
 */
#include "platform/library.h"

#include <utility>

namespace platform {

Library::Library(Library&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        Unload();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Library::~Library() {
    Unload();
}

}  // namespace platform
