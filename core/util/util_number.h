// Number helpers: largest magnitude, independent random draws, Chinese numerals.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Util {

// The larger of the list's maximum and the magnitude of its minimum.
// Throws std::invalid_argument for an empty list.
float MaxAbs(const std::vector<int>& list);

// `length` integers in [0, max), each from its own freshly seeded generator
// (not the engine's shared source: these are meant to be unpredictable).
// Nothing when `length` or `max` is not positive.
std::optional<std::vector<int>> GenerateRandom(int length, int max);

// Chinese numeral text: 2024 -> "二千零二十四", 100000 -> "十万"; 0 gives the
// empty text. Throws ConversionError for a negative number.
std::string ToChinese(int num);

// a + b held at the limits of a 32-bit integer instead of overflowing: the coin
// balance and level totals stop at 2147483647 and -2147483648.
int SaturatingAdd(int a, int b);

}  // namespace Util
