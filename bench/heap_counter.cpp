// Heap calls and bytes of the whole process: malloc and its relatives are replaced here and
// forward to the C library's own allocator, so allocations made inside shared libraries (the
// GL driver, SDL) and on any thread are counted, not only the program's operator new (which
// reaches malloc too). Linked into the draw benchmark instead of the counting operator new.
#include "bench/heap_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "engine/app/frame_stats.h"

#if defined(__SANITIZE_ADDRESS__)

HeapCounter::Figures HeapCounter::Read() {
    return {};
}
bool HeapCounter::Counting() {
    return false;
}
int64_t HeapAllocationCount() {
    return -1;
}

#else

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {
std::atomic<uint64_t> calls{0};
std::atomic<uint64_t> bytes{0};

inline void Note(size_t size) {
    calls.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(size, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(size_t size) {
    Note(size);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    Note(count * size);
    return __libc_calloc(count, size);
}
// A growing or new block is an allocation; shrinking and freeing through realloc are not.
void* realloc(void* p, size_t size) {
    if (size) Note(size);
    return __libc_realloc(p, size);
}
void free(void* p) {
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size) {
    Note(size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    Note(size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    Note(size);
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

HeapCounter::Figures HeapCounter::Read() {
    return {calls.load(std::memory_order_relaxed), bytes.load(std::memory_order_relaxed)};
}
bool HeapCounter::Counting() {
    return true;
}
int64_t HeapAllocationCount() {
    return static_cast<int64_t>(calls.load(std::memory_order_relaxed));
}

#endif
