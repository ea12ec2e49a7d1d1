// Heap bytes held by the benchmark program, counted at every allocation.
//
// heap_count.cpp replaces the global operator new and delete (every variant) with versions that
// count what they hand out; CountedMalloc and CountedFree do the same for libraries that take an
// allocator (pugixml). Sizes are malloc_usable_size's, what the block really takes from the heap.
#pragma once

#include <cstddef>

namespace heap {

size_t Live();     // bytes in blocks not yet freed
size_t Peak();     // the most Live() has been since the last ResetPeak
void ResetPeak();  // the peak starts again from Live()

void* CountedMalloc(size_t size);
void* Counted(void* block);  // counts a block just allocated
void Forget(size_t bytes);   // uncounts bytes of a block about to go
void CountedFree(void* block);

}  // namespace heap
