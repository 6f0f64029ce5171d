// Heap calls and bytes of the whole process: malloc and its relatives are replaced here and
// forward to the C library's own allocator, so allocations made inside shared libraries (the
// GL driver, SDL) and on any thread are counted, not only the program's operator new (which
// reaches malloc too). Linked into the draw benchmark instead of the counting operator new.
#include "bench/heap_counter.h"

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/app/frame_stats.h"

#if defined(__SANITIZE_ADDRESS__)

HeapCounter::Figures HeapCounter::Read() {
    return {};
}
bool HeapCounter::Counting() {
    return false;
}
void HeapCounter::Trace(bool) {}
std::vector<HeapCounter::Stack> HeapCounter::TakeStacks() {
    return {};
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

// The traced stacks: a fixed table (the allocator cannot allocate to note an allocation),
// open addressing by a hash of the addresses, one lock for every thread.
constexpr size_t TableSize = 8192;
HeapCounter::Stack table[TableSize];
std::atomic<bool> tracing{false};
std::atomic_flag tableLock = ATOMIC_FLAG_INIT;
thread_local bool insideTrace = false;

void TraceStack(size_t size) {
    using HeapCounter::Stack;
    insideTrace = true;
    void* frames[Stack::Depth + 2];
    // Leaves out this function and the replaced allocator that called it.
    int n = backtrace(frames, Stack::Depth + 2) - 2;
    if (n > 0) {
        uint64_t h = 1469598103934665603ull;
        for (int i = 0; i < n; ++i) h = (h ^ uint64_t(uintptr_t(frames[i + 2]))) * 1099511628211ull;
        while (tableLock.test_and_set(std::memory_order_acquire)) {
        }
        for (size_t probe = 0; probe < TableSize; ++probe) {
            Stack& s = table[(h + probe) % TableSize];
            bool same =
                s.depth == n && std::memcmp(s.frames, frames + 2, sizeof(void*) * size_t(n)) == 0;
            if (s.depth == 0) {
                std::memcpy(s.frames, frames + 2, sizeof(void*) * size_t(n));
                s.depth = n;
                same = true;
            }
            if (same) {
                ++s.calls;
                s.bytes += size;
                break;
            }
        }
        tableLock.clear(std::memory_order_release);
    }
    insideTrace = false;
}

inline void Note(size_t size) {
    calls.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(size, std::memory_order_relaxed);
    if (tracing.load(std::memory_order_relaxed) && !insideTrace) TraceStack(size);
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

void HeapCounter::Trace(bool on) {
    if (on) {
        // The unwinder is loaded (and allocates) on its first use: not inside an allocation.
        void* frames[4];
        insideTrace = true;
        backtrace(frames, 4);
        insideTrace = false;
    }
    tracing.store(on);
}

std::vector<HeapCounter::Stack> HeapCounter::TakeStacks() {
    std::vector<Stack> out;
    for (Stack& s : table)
        if (s.depth > 0) {
            out.push_back(s);
            s = Stack{};
        }
    std::sort(out.begin(), out.end(),
              [](const Stack& a, const Stack& b) { return a.bytes > b.bytes; });
    return out;
}

#endif
