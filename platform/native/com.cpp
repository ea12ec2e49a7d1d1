/*
 * Implements BSTRs, task memory and interlocked counts over malloc and GCC atomics, and enters
 * every live BSTR and block in one process-wide ledger under a mutex. An allocation adds its
 * pointer and a free removes it before releasing the memory. A free of a pointer the ledger does
 * not hold releases nothing and is only counted. ReadAllocationLedger reads the counts for tests.
 */
#include "platform/com.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace {

// The ledger: every live BSTR and task-memory block, so that tests can prove ownership rules and a
// double free is counted instead of corrupting the heap.
struct Ledger {
    std::mutex mutex;
    std::unordered_set<const void*> bstrs;
    std::unordered_set<const void*> blocks;
    long invalidFrees = 0;
};

Ledger& TheLedger() {
    static Ledger* ledger = new Ledger;  // never destroyed: static destructors may still free
    return *ledger;
}

constexpr std::size_t kPrefix = 2 * sizeof(std::uint32_t);  // keeps the text 8-byte aligned

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // The byte length goes in the prefix's second word, just before the text. For length 3 that is
    // 6 bytes, stored as 6, and 8 + 6 + 2 = 16 bytes are allocated.
    const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
    auto* raw = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!raw) return nullptr;
    const auto byteLength = static_cast<std::uint32_t>(bytes);
    std::memcpy(raw + kPrefix - sizeof(std::uint32_t), &byteLength, sizeof byteLength);
    auto* chars = reinterpret_cast<OLECHAR*>(raw + kPrefix);
    // Null text gives a zero-filled string of the requested length, not a failure.
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = 0;
    Ledger& ledger = TheLedger();
    std::lock_guard lock(ledger.mutex);
    ledger.bstrs.insert(chars);
    return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
    // Null text gives a null BSTR, with nothing allocated or entered in the ledger.
    if (!text) return nullptr;
    UINT length = 0;
    while (text[length])
        ++length;
    return SysAllocStringLen(text, length);
}

UINT SysStringLen(BSTR text) {
    if (!text) return 0;
    std::uint32_t byteLength;
    std::memcpy(&byteLength, reinterpret_cast<unsigned char*>(text) - sizeof byteLength,
                sizeof byteLength);
    // The stored byte length decides the result, so a zero inside the text does not shorten it.
    return byteLength / sizeof(OLECHAR);
}

void SysFreeString(BSTR text) {
    if (!text) return;
    Ledger& ledger = TheLedger();
    {
        std::lock_guard lock(ledger.mutex);
        if (ledger.bstrs.erase(text) == 0) {
            ++ledger.invalidFrees;
            return;
        }
    }
    // The block handed to malloc starts kPrefix bytes before the text pointer that callers hold.
    std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

LPVOID CoTaskMemAlloc(SIZE_T size) {
    // A zero-size request still gets a distinct one-byte block, so the caller receives a non-null
    // pointer that the ledger can track and free.
    void* block = std::malloc(size ? size : 1);
    if (!block) return nullptr;
    Ledger& ledger = TheLedger();
    std::lock_guard lock(ledger.mutex);
    ledger.blocks.insert(block);
    return block;
}

void CoTaskMemFree(LPVOID block) {
    if (!block) return;
    Ledger& ledger = TheLedger();
    {
        std::lock_guard lock(ledger.mutex);
        if (ledger.blocks.erase(block) == 0) {
            ++ledger.invalidFrees;
            return;
        }
    }
    std::free(block);
}

LONG InterlockedIncrement(LONG volatile* value) {
    // Both calls return the value after the change, as the Windows calls do.
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

namespace platform {

AllocationLedger ReadAllocationLedger() {
    Ledger& ledger = TheLedger();
    std::lock_guard lock(ledger.mutex);
    // All three counts are read under one lock, so they describe the same moment.
    return {true, static_cast<long>(ledger.bstrs.size()), static_cast<long>(ledger.blocks.size()),
            ledger.invalidFrees};
}

}  // namespace platform
