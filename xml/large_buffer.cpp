// Large buffers: the document text and the index segments run to many megabytes, and on Linux
// every 4 KiB page of a fresh buffer costs a fault on first write. Advised for huge pages, a
// 64 MB text takes 32 faults instead of 16,384. Elsewhere the advice does nothing.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include <vantrel/xml/xml_document.h>
#include "xml/detail.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace xml::detail {

namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
}

void AdviseLargeBuffer(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < kHugePage) return;
    // Only whole huge pages inside the buffer: its edges may share pages with other blocks.
    const auto first = reinterpret_cast<uintptr_t>(data);
    const uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (first + bytes) & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void ReserveText(std::u16string& text, size_t n) {
    if (text.capacity() >= n) return;
    // The old buffer goes first (its content is not kept), then the new one is advised before
    // anything writes it.
    std::u16string().swap(text);
    text.reserve(n);
    AdviseLargeBuffer(text.data(), (n + 1) * sizeof(char16_t));
}

void GrowText(std::u16string& text, size_t n) {
    if (text.capacity() >= n) return;
    std::u16string grown;
    grown.reserve(n);
    AdviseLargeBuffer(grown.data(), (n + 1) * sizeof(char16_t));
    grown.assign(text);
    text.swap(grown);
}

void AssignText(std::u16string& text, const char16_t* from, size_t n) {
    ReserveText(text, n);
    text.assign(from, n);
}

ElementRecord* AllocateSegment(int32_t records) {
    const size_t bytes = static_cast<size_t>(records) * sizeof(ElementRecord);
    void* segment = nullptr;
#if defined(__linux__)
    // A full segment is exactly one huge page when it is aligned to one.
    if (bytes >= kHugePage) {
        segment = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) & ~(kHugePage - 1));
        if (segment != nullptr) AdviseLargeBuffer(segment, bytes);
    }
#endif
    if (segment == nullptr) segment = std::malloc(bytes);
    if (segment == nullptr) throw std::bad_alloc();
    return static_cast<ElementRecord*>(segment);
}

ElementRecord* ResizeSegment(ElementRecord* segment, int32_t records) {
    if (segment == nullptr) return AllocateSegment(records);
    // Large blocks move by remapping their pages, small ones may grow where they are.
    void* grown = std::realloc(segment, static_cast<size_t>(records) * sizeof(ElementRecord));
    if (grown == nullptr) throw std::bad_alloc();
    return static_cast<ElementRecord*>(grown);
}

void FreeSegment(ElementRecord* segment) {
    std::free(segment);
}

}  // namespace xml::detail
