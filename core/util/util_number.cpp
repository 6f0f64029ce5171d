// Number helpers.
#include "core/util/util_number.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>

#include "core/util/util_convert.h"

namespace Util {

int SaturatingAdd(int a, int b) {
    // Added in 64 bits, where two ints cannot overflow: 2147483647 + 1 gives 2147483648 and is
    // then cut back to 2147483647.
    long long sum = static_cast<long long>(a) + b;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<int>(sum);
}

float MaxAbs(const std::vector<int>& list) {
    if (list.empty()) throw std::invalid_argument("MaxAbs: the list is empty");
    auto [lo, hi] = std::minmax_element(list.begin(), list.end());
    // In 64 bits: the magnitude of the smallest int does not fit in an int.
    long long magnitude = -static_cast<long long>(*lo);
    // For {-7, 3} the candidates are 3 and 7, giving 7. With only positive numbers the negated
    // minimum is negative and the maximum wins.
    return float(std::max<long long>(*hi, magnitude));
}

std::optional<std::vector<int>> GenerateRandom(int length, int max) {
    if (length <= 0 || max <= 0) return std::nullopt;
    std::vector<int> out(static_cast<size_t>(length));
    std::random_device device;
    for (int& v : out) {
        std::seed_seq seed{device(), device()};
        std::mt19937 generator(seed);
        // The distribution includes both ends, hence `max - 1`.
        v = std::uniform_int_distribution<int>(0, max - 1)(generator);
    }
    return out;
}

namespace {
const char* const Digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
const char* const Units[] = {"", "十", "百", "千"};
const char* const GroupUnits[] = {"", "万", "亿", "万亿"};

// The size test comes first because the subtraction would wrap for a text shorter than the tail.
bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

// Works from the left in groups of four digits, each followed by its group unit. 100000 splits
// into "10" and "0000": the first gives "十" and "万", the second adds nothing, so the result is
// "十万".
std::string ToChinese(int num) {
    if (num < 0)
        throw ConversionError("ToChinese: negative numbers have no numeral text: " +
                              std::to_string(num));
    const std::string digits = std::to_string(num);
    if (num == 0) return "";
    const size_t n = digits.size();
    // Rounded up: six digits make two groups, the first holding two digits.
    const size_t groups = (n + 3) / 4;
    const size_t firstLen = n - (groups - 1) * 4;  // 1 to 4 digits in the leftmost group

    std::string text;
    size_t pos = 0;
    for (size_t g = groups; g >= 1; --g) {
        const size_t len = g == groups ? firstLen : 4;
        const std::string_view group(digits.data() + pos, len);
        for (size_t i = 0; i < len; ++i) {
            const int d = group[i] - '0';
            const size_t after = len - 1 - i;  // digits after this one in the group
            if (d == 1) {
                // A ten at the start or after "零" drops its "一": 10 is "十" and 1010 is "一千零十", but
                // 110 is "一百一十".
                if (after == 1 && (text.empty() || EndsWith(text, "零")))
                    text += Units[after];
                else
                    text += std::string(Digits[1]) + Units[after];
            } else if (d > 1) {
                text += std::string(Digits[d]) + Units[after];
            } else if (after > 0 && group[i + 1] != '0' && !EndsWith(text, "零")) {
                // Only the last zero before a non-zero digit of the same group is written, so 2004
                // gets one "零" and trailing zeros get none.
                text += Digits[0];
            }
        }
        const bool groupIsZero = group.find_first_not_of('0') == std::string_view::npos;
        // An all-zero group gets no unit: 100000000 is "一亿", without "万".
        if (g == groups || !groupIsZero) text += GroupUnits[g - 1];
        pos += len;
    }
    return text;
}

}  // namespace Util
