// Heap calls and bytes of the whole process, every thread and shared library included
// (bench/heap_counter.cpp replaces malloc and its relatives).
#pragma once

#include <cstdint>

namespace HeapCounter {
struct Figures {
    uint64_t calls = 0;
    uint64_t bytes = 0;
};
Figures Read();
// False in sanitizer builds, which keep their own allocator.
bool Counting();
}  // namespace HeapCounter
