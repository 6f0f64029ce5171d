// Programs that do not count their heap allocations say so; a counting operator new linked
// into the executable (app/counting_new.cpp, bench/alloc_counter.cpp) overrides this.
#include "engine/app/frame_stats.h"

__attribute__((weak)) int64_t HeapAllocationCount() {
    return -1;
}
