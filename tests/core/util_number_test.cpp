/*
 * Checks the number helpers: Chinese numerals from a table, the largest magnitude in a list, and
 * lists of random integers. Unusable input is answered by an exception in the first two and by an
 * empty optional in the third.
 */
#include "core/util/util_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "core/util/util_convert.h"

TEST(UtilNumber, ToChineseWritesEveryTableRow) {
    // Zero gives empty text. A skipped place is written as one 零, and a leading ten drops its 一:
    // 12 is 十二 but 110 is 一百一十. 120034005 splits into 1, 2003 and 4005, joined by 亿 and 万.
    const std::pair<int, const char*> rows[] = {
        {0, ""},
        {10, "十"},
        {12, "十二"},
        {21, "二十一"},
        {101, "一百零一"},
        {110, "一百一十"},
        {1010, "一千零十"},
        {2024, "二千零二十四"},
        {10010, "一万零十"},
        {100000, "十万"},
        {101000, "十万一千"},
        {100000001, "一亿零一"},
        {100001000, "一亿一千"},
        {120034005, "一亿二千零三万四千零五"},
        {2147483647, "二十一亿四千七百四十八万三千六百四十七"},
    };
    for (auto& [num, text] : rows) EXPECT_EQ(Util::ToChinese(num), text) << num;
}

TEST(UtilNumber, ToChineseRejectsNegativeNumbers) {
    EXPECT_THROW(Util::ToChinese(-5), Util::ConversionError);
    EXPECT_THROW(Util::ToChinese(INT_MIN), Util::ConversionError);
}

TEST(UtilNumber, MaxAbsTakesTheLargerMagnitude) {
    EXPECT_EQ(Util::MaxAbs({3, -7, 5}), 7.0f);
    EXPECT_EQ(Util::MaxAbs({-2, 9}), 9.0f);
    EXPECT_EQ(Util::MaxAbs({-4}), 4.0f);
    // The magnitude of INT_MIN is 2 to the power 31, which doesn't fit an int but is exact as a
    // float.
    EXPECT_EQ(Util::MaxAbs({INT_MIN, 0}), 2147483648.0f);
    EXPECT_THROW(Util::MaxAbs({}), std::invalid_argument);
}

TEST(UtilNumber, GenerateRandomGivesIndependentValuesInRange) {
    EXPECT_FALSE(Util::GenerateRandom(0, 5));
    EXPECT_FALSE(Util::GenerateRandom(3, 0));
    EXPECT_FALSE(Util::GenerateRandom(-1, 5));

    auto ones = Util::GenerateRandom(4, 1);
    ASSERT_TRUE(ones);
    // The upper bound is exclusive, so a bound of 1 leaves only 0, and repeats are allowed.
    EXPECT_EQ(*ones, (std::vector<int>{0, 0, 0, 0}));

    auto values = Util::GenerateRandom(400, 10);
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 400u);
    std::set<int> seen(values->begin(), values->end());
    EXPECT_GE(*seen.begin(), 0);
    EXPECT_LE(*seen.rbegin(), 9);
    // 400 draws from 10 values miss one with a chance below 1e-17.
    EXPECT_EQ(seen.size(), 10u);
}
