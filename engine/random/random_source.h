// The engine's shared random source, seeded once at start-up (from --seed when given).
#pragma once

#include <cstdint>

namespace RandomSource {
void Seed(uint64_t seed);
uint64_t CurrentSeed();
// Uniform integer in [min, max); min when max <= min.
int Range(int min, int max);
// Uniform float in [min, max], both ends included.
float Range(float min, float max);
// Uniform float in [0, 1].
float Value();
}  // namespace RandomSource
