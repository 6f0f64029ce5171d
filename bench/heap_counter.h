// Heap calls and bytes of the whole process, every thread and shared library included
// (bench/heap_counter.cpp replaces malloc and its relatives), and on demand the call stacks
// the bytes come from.
#pragma once

#include <cstdint>
#include <vector>

namespace HeapCounter {
struct Figures {
    uint64_t calls = 0;
    uint64_t bytes = 0;
};
Figures Read();
// False in sanitizer builds, which keep their own allocator.
bool Counting();

// One call stack that allocated while tracing was on: its return addresses, innermost first
// (the allocator's own frames left out), and what it allocated.
struct Stack {
    static constexpr int Depth = 24;
    void* frames[Depth];
    int depth = 0;
    uint64_t calls = 0, bytes = 0;
};
// While on, every allocation's call stack is summed up (slow: for finding where the bytes go,
// not for timing). The first call loads the unwinder, so call it before the traced frames.
void Trace(bool on);
// The stacks summed up since the last call, most bytes first; call with tracing off.
std::vector<Stack> TakeStacks();
}  // namespace HeapCounter
