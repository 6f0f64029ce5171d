// The executable's heap allocation counter: operator new counted, so that --stats can report
// allocations per frame. Sanitizer builds keep the sanitizer's own operator new (it tells
// new from malloc), and report allocations as not counted.
#if defined(__SANITIZE_ADDRESS__)
#include "engine/app/frame_stats.h"
int64_t HeapAllocationCount() {
    return -1;
}
#else
#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/app/frame_stats.h"

namespace {
std::atomic<uint64_t> allocations{0};
}

int64_t HeapAllocationCount() {
    return static_cast<int64_t>(allocations.load(std::memory_order_relaxed));
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
#endif
