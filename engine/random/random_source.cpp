/*
 * Draws every number from one shared 64-bit Mersenne Twister, so the same seed and the same order
 * of calls repeat the same values.
 */
#include "engine/random/random_source.h"

#include <random>

namespace {
uint64_t gSeed = 5489u;
std::mt19937_64& Engine() {
    static std::mt19937_64 rng(gSeed);
    return rng;
}
}  // namespace

namespace RandomSource {

void Seed(uint64_t seed) {
    gSeed = seed;
    Engine().seed(seed);
}

uint64_t CurrentSeed() {
    return gSeed;
}

int Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = uint64_t(int64_t(max) - int64_t(min));
    // Rejection sampling keeps every value equally likely.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do {
        r = Engine()();
    } while (r >= limit);
    return int(int64_t(min) + int64_t(r % span));
}

float Value() {
    // The top 53 bits fit a double exactly; dividing by 2^53 - 1 makes both 0 and 1 reachable.
    return float(double(Engine()() >> 11) / double((uint64_t(1) << 53) - 1));
}

float Range(float min, float max) {
    return min + (max - min) * Value();
}

}  // namespace RandomSource
