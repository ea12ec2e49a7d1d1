// Counting operator new / delete for the benchmark program (see heap_count.h).
#include "heap_count.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The engine allocates its large blocks with malloc, realloc and aligned_alloc: the program is
// linked with --wrap for them (bench/CMakeLists.txt), so the calls from its own code come here,
// and this file reaches the C library through the __real_ names.
extern "C" {
// The linker's --wrap handling makes these names reach the C library's own functions.
void* __real_malloc(size_t size);
void* __real_realloc(void* block, size_t size);
void* __real_aligned_alloc(size_t alignment, size_t size);
void __real_free(void* block);
}

namespace heap {
namespace {

// Bytes held by counted blocks, measured with malloc_usable_size, which can exceed the requested
// size.
std::atomic<size_t> g_live{0};
// The highest value g_live has reached since the last ResetPeak.
std::atomic<size_t> g_peak{0};

}  // namespace

// Adds the block's usable size and raises the peak if the new total is higher.
// compare_exchange_weak reloads `peak` on failure, so the loop ends once this total is stored or
// another thread has stored a higher one. A null block is passed through uncounted.
void* Counted(void* block) {
    if (block == nullptr) return nullptr;
    const size_t size = malloc_usable_size(block);
    const size_t now = g_live.fetch_add(size, std::memory_order_relaxed) + size;
    size_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return block;
}

// Subtracts the size of a block that realloc has given up.
void Forget(size_t bytes) {
    g_live.fetch_sub(bytes, std::memory_order_relaxed);
}

namespace {

// The usable size is read before the block goes back to the C library, since it cannot be asked
// afterwards. Sized and aligned deletes come here too, so each block is subtracted by the same
// measure Counted added.
void Release(void* block) {
    if (block == nullptr) return;
    g_live.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    __real_free(block);
}

void* Allocate(size_t size) {
    // operator new(0) must still return a unique block.
    return Counted(__real_malloc(size != 0 ? size : 1));
}

// posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller requests are
// raised to it. A failure returns null, which the throwing operators turn into bad_alloc.
void* AllocateAligned(size_t size, std::align_val_t alignment) {
    void* block = nullptr;
    const size_t a = static_cast<size_t>(alignment);
    if (posix_memalign(&block, a < sizeof(void*) ? sizeof(void*) : a, size != 0 ? size : 1) != 0)
        return nullptr;
    return Counted(block);
}

}  // namespace

size_t Live() {
    return g_live.load(std::memory_order_relaxed);
}

size_t Peak() {
    return g_peak.load(std::memory_order_relaxed);
}

// Sets the peak to what is live now, so Peak() afterwards is the highest total since this call.
void ResetPeak() {
    g_peak.store(g_live.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// Unlike Allocate, passes a zero size through unchanged.
void* CountedMalloc(size_t size) {
    return Counted(__real_malloc(size));
}

void CountedFree(void* block) {
    Release(block);
}

}  // namespace heap

extern "C" {
void* __wrap_malloc(size_t size) {
    return heap::CountedMalloc(size);
}

void* __wrap_aligned_alloc(size_t alignment, size_t size) {
    return heap::Counted(__real_aligned_alloc(alignment, size));
}

// The old size is read before the call, since realloc may free the old block. On success the old
// size is dropped and the new block counted: growing a 64-byte block to 200 bytes takes off 64 and
// adds at least 200. With size 0 and a null result nothing new is counted, so only the old block
// comes off.
void* __wrap_realloc(void* block, size_t size) {
    const size_t before = block != nullptr ? malloc_usable_size(block) : 0;
    void* grown = __real_realloc(block, size);
    if (grown == nullptr && size != 0) return nullptr;  // the old block stays
    heap::Forget(before);
    return heap::Counted(grown);
}

void __wrap_free(void* block) {
    heap::CountedFree(block);
}
}

void* operator new(size_t size) {
    if (void* block = heap::Allocate(size)) return block;
    throw std::bad_alloc();
}

void* operator new[](size_t size) {
    return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return heap::Allocate(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return heap::Allocate(size);
}

void* operator new(size_t size, std::align_val_t alignment) {
    if (void* block = heap::AllocateAligned(size, alignment)) return block;
    throw std::bad_alloc();
}

void* operator new[](size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return heap::AllocateAligned(size, alignment);
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return heap::AllocateAligned(size, alignment);
}

void operator delete(void* block) noexcept {
    heap::Release(block);
}

void operator delete[](void* block) noexcept {
    heap::Release(block);
}

// The size argument is ignored: Release subtracts the usable size that Counted added, not the
// requested size.
void operator delete(void* block, size_t) noexcept {
    heap::Release(block);
}

void operator delete[](void* block, size_t) noexcept {
    heap::Release(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    heap::Release(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    heap::Release(block);
}

void operator delete(void* block, std::align_val_t) noexcept {
    heap::Release(block);
}

void operator delete[](void* block, std::align_val_t) noexcept {
    heap::Release(block);
}

void operator delete(void* block, size_t, std::align_val_t) noexcept {
    heap::Release(block);
}

void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    heap::Release(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    heap::Release(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    heap::Release(block);
}
