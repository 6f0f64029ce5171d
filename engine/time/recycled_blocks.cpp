// Free lists of blocks by size class; blocks past the largest class go to the heap.
#include "engine/time/recycled_blocks.h"

#include <cstdint>

namespace {

constexpr std::size_t Granule = 64;  // bytes; every block is a multiple of this
constexpr std::size_t Classes = 64;  // so blocks up to 4 KiB are kept
constexpr std::size_t Align = alignof(std::max_align_t);
static_assert(Granule % Align == 0);

struct FreeBlock {
    FreeBlock* next;
};
FreeBlock* gFree[Classes] = {};

std::size_t ClassOf(std::size_t size) {
    return size == 0 ? 0 : (size - 1) / Granule;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer sees every block's life only if each goes back to the heap.
constexpr bool Recycle = false;
#else
constexpr bool Recycle = true;
#endif

}  // namespace

namespace RecycledBlocks {

void* Take(std::size_t size) {
    std::size_t c = ClassOf(size);
    if (!Recycle || c >= Classes) return ::operator new(size);
    if (FreeBlock* b = gFree[c]) {
        gFree[c] = b->next;
        return b;
    }
    return ::operator new((c + 1) * Granule);
}

void Give(void* block, std::size_t size) noexcept {
    if (!block) return;
    std::size_t c = ClassOf(size);
    if (!Recycle || c >= Classes) {
        ::operator delete(block);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    b->next = gFree[c];
    gFree[c] = b;
}

}  // namespace RecycledBlocks
