// Memory for routine frames and states, handed back to a free list instead of the heap when a
// routine ends, so that starting a routine in the middle of a game allocates only while the
// number of routines running at once reaches a new high. Main thread only.
#pragma once

#include <cstddef>
#include <new>

namespace RecycledBlocks {
// A block of at least `size` bytes, aligned for any object.
void* Take(std::size_t size);
// Gives back a block Take made with the same size.
void Give(void* block, std::size_t size) noexcept;
}  // namespace RecycledBlocks

// An allocator over the recycled blocks (for std::allocate_shared).
template <class T>
struct RecyclingAllocator {
    using value_type = T;
    RecyclingAllocator() = default;
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(RecycledBlocks::Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { RecycledBlocks::Give(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RecyclingAllocator<U>&) const noexcept {
        return true;
    }
};
