// Grid points: value equality, the fixed hash and the text form.
#include "builder/point.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <unordered_map>

// These tests fix a Point's equality, its exact hash X * 7907 + Y + 664293005 in wrapping 32-bit
// arithmetic, and its text. Hash maps keyed by Point rely on the first two agreeing.
TEST(Point, EqualsByValueAndHashesAsFixed) {
    EXPECT_EQ(Point(2, 5), Point(2, 5));
    EXPECT_NE(Point(2, 5), Point(5, 2));
    EXPECT_NE(Point(2, 5), Point(2, 6));
    EXPECT_EQ(Point(2, 5).GetHashCode(), 2 * 7907 + 5 + 664293005);
    EXPECT_EQ(Point(-3, 1).GetHashCode(), -3 * 7907 + 1 + 664293005);
    // Wraps in signed 32 bits instead of overflowing.
    EXPECT_EQ(Point(INT_MAX, 0).GetHashCode(), int32_t(uint32_t(INT_MAX) * 7907u + 664293005u));
    // The plain sum is 3036393012, beyond INT_MAX, so the hash is that less 2^32: -1258574284.
    EXPECT_EQ(Point(300000, 7).GetHashCode(),
              int32_t(int64_t(300000) * 7907 + 7 + 664293005 - (int64_t(1) << 32)));
}

TEST(Point, MapLookupUsesValueEquality) {
    std::unordered_map<Point, int> map;
    map[Point(1, 2)] = 7;
    map[Point(2, 1)] = 8;
    EXPECT_EQ(map.at(Point(1, 2)), 7);
    EXPECT_EQ(map.at(Point(2, 1)), 8);
    EXPECT_EQ(map.count(Point(1, 1)), 0u);
}

TEST(Point, TextFormIsPWithPlainDecimals) {
    EXPECT_EQ(Point(2, 5).ToString(), "P(2, 5)");
    EXPECT_EQ(Point(3, -1).ToString(), "P(3, -1)");
    // The smallest int is written as a difference because 2147483648 does not fit an int literal.
    EXPECT_EQ(Point(-2147483647 - 1, 0).ToString(), "P(-2147483648, 0)");
    std::ostringstream out;
    out << Point(0, 12);
    EXPECT_EQ(out.str(), "P(0, 12)");
}
