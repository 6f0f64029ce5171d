/*
 * Forwards both overloads, integer and float, to the shared RandomSource.
 */
#include "core/util/util_random.h"

namespace Util {
int Random(int min, int max) {
    return RandomSource::Range(min, max);
}
float Random(float min, float max) {
    return RandomSource::Range(min, max);
}
}  // namespace Util
