// The benchmarks' allocation count: the same counting operator new as the
// executable (app/counting_new.cpp, linked into every benchmark program).
#include "bench/alloc_counter.h"

#include "engine/app/frame_stats.h"

uint64_t AllocCounter::Count() {
    // Sanitizer builds keep their own operator new and count nothing.
    int64_t count = HeapAllocationCount();
    return count < 0 ? 0 : static_cast<uint64_t>(count);
}
