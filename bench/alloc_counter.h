// Counts heap allocations made by the benchmark process (operator new is replaced
// in app/counting_new.cpp), so benchmarks can report allocations per operation.
#pragma once

#include <cstdint>

namespace AllocCounter {
uint64_t Count();
}
