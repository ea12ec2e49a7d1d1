// Owners for Windows resources: one template over the handle type and its close function, then
// one line per resource. Verbs: get, reset, release (give up ownership without closing), put
// (close the current value and return its address for an out-parameter).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/com.h"

namespace platform {

template <class Handle, auto Close>
class unique_any {
public:
    unique_any() = default;
    explicit unique_any(Handle handle) : handle_(handle) {}
    unique_any(unique_any&& other) noexcept : handle_(other.release()) {}
    unique_any& operator=(unique_any&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    unique_any(const unique_any&) = delete;
    unique_any& operator=(const unique_any&) = delete;
    ~unique_any() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Handle{}; }

    // Closes the held value and takes `handle`.
    void reset(Handle handle = Handle{}) {
        Handle old = std::exchange(handle_, handle);
        if (old != Handle{}) Close(old);
    }
    // Gives up ownership: the caller (or the host) frees the value from now on.
    [[nodiscard]] Handle release() { return std::exchange(handle_, Handle{}); }
    // Closes the held value and returns the address for an out-parameter to fill.
    Handle* put() {
        reset();
        return &handle_;
    }

private:
    Handle handle_{};
};

namespace detail {
inline void FreeTaskMem(void* block) {
    CoTaskMemFree(block);
}
}  // namespace detail

using unique_bstr = unique_any<BSTR, &SysFreeString>;

template <class T>
using unique_cotaskmem_ptr = unique_any<T*, &detail::FreeTaskMem>;

// A new BSTR holding `text`; null only when memory ran out.
inline BSTR AllocBstr(std::u16string_view text) {
    return SysAllocStringLen(AsOle(text.data()), static_cast<UINT>(text.size()));
}
inline unique_bstr MakeBstr(std::u16string_view text) {
    return unique_bstr(AllocBstr(text));
}

// The text of a BSTR, embedded zeros included; a null BSTR is the empty string, as COM has it.
inline std::u16string BstrText(BSTR text) {
    return text ? std::u16string(AsU16(text), SysStringLen(text)) : std::u16string();
}

// An interface pointer that holds one reference. attach/detach move ownership without touching
// the count; construction from a raw pointer and copying add a reference.
template <class T>
class com_ptr {
public:
    com_ptr() = default;
    com_ptr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    com_ptr(const com_ptr& other) : com_ptr(other.p_) {}
    com_ptr(com_ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    com_ptr& operator=(com_ptr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~com_ptr() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Releases the held reference.
    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    // Takes over a reference the caller already owns (no AddRef).
    void attach(T* p) {
        reset();
        p_ = p;
    }
    // Hands the reference to the caller (no Release).
    [[nodiscard]] T* detach() { return std::exchange(p_, nullptr); }
    // Releases the held reference and returns the address for an out-parameter.
    T** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

private:
    T* p_ = nullptr;
};

}  // namespace platform
