/*
 * Pins down how a Value holding a number, a truth value or text converts to each target type,
 * mostly through tables of input and expected result. Input that does not fit must throw
 * ConversionError rather than give a substitute value.
 */
#include "core/util/util_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Util::ConversionError;
using Util::Value;

TEST(UtilConvert, IntRoundsHalvesToEvenParsesTextAndChecksRange) {
    struct Case {
        Value in;
        int32_t out;
    };
    // A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range is checked after
    // rounding: -2147483648.5 rounds to the lowest int and fits.
    const Case cases[] = {
        {Value(7), 7},
        {Value(int64_t(-2147483648LL)), INT32_MIN},
        {Value(2.5), 2},
        {Value(3.5), 4},
        {Value(-2.5), -2},
        {Value(-0.5), 0},
        {Value(1.5f), 2},
        {Value(2.4999), 2},
        {Value(2147483647.4), INT32_MAX},
        {Value(-2147483648.5), INT32_MIN},
        {Value(true), 1},
        {Value(false), 0},
        {Value("42"), 42},
        {Value(" -7 "), -7},
        {Value("+8"), 8},
    };
    for (const Case& c : cases) EXPECT_EQ(Util::Int(c.in), c.out) << testing::PrintToString(c.in);

    // 2147483647.5 is a tie whose even neighbour, 2147483648, is one too large. Text must be a
    // whole decimal integer, so "1.5" fails although the number 1.5 converts.
    const Value bad[] = {Value(int64_t(5000000000LL)),
                         Value(2147483647.5),
                         Value(std::nan("")),
                         Value(std::numeric_limits<double>::infinity()),
                         Value("1.5"),
                         Value(""),
                         Value("12abc"),
                         Value("2147483648"),
                         Value("+-3"),
                         Value("0x10")};
    for (const Value& v : bad)
        EXPECT_THROW(Util::Int(v), ConversionError) << testing::PrintToString(v);
}

TEST(UtilConvert, LongCoversTheWholeSixtyFourBitRange) {
    EXPECT_EQ(Util::Long(Value("9223372036854775807")), INT64_MAX);
    EXPECT_EQ(Util::Long(Value("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(Util::Long(Value(-5)), -5);
    EXPECT_EQ(Util::Long(Value(4.5)), 4);
    EXPECT_EQ(Util::Long(Value(5.5f)), 6);
    EXPECT_EQ(Util::Long(Value(1e18)), 1000000000000000000LL);
    EXPECT_THROW(Util::Long(Value(9.3e18)), ConversionError);
    // This double is exactly 2^63, one more than the largest 64-bit integer.
    EXPECT_THROW(Util::Long(Value(9223372036854775808.0)), ConversionError);
    EXPECT_THROW(Util::Long(Value("9223372036854775808")), ConversionError);
    EXPECT_THROW(Util::Long(Value("ten")), ConversionError);
}

TEST(UtilConvert, BoolReadsNumbersAndTheTwoWords) {
    EXPECT_TRUE(Util::Bool(Value(2)));
    EXPECT_FALSE(Util::Bool(Value(0)));
    EXPECT_FALSE(Util::Bool(Value(int64_t(0))));
    EXPECT_FALSE(Util::Bool(Value(0.0)));
    // Compared with zero as it stands; cut to an integer first, it would read as false.
    EXPECT_TRUE(Util::Bool(Value(-0.1f)));
    EXPECT_TRUE(Util::Bool(Value("True")));
    EXPECT_TRUE(Util::Bool(Value("TRUE")));
    EXPECT_FALSE(Util::Bool(Value(" false ")));
    // As text only the two words count, so "1" fails although the number 1 is true.
    for (const char* bad : {"1", "0", "yes", "", "truee"})
        EXPECT_THROW(Util::Bool(Value(bad)), ConversionError) << bad;
}

TEST(UtilConvert, FloatRoundsToTwoDecimalsWithTiesToEven) {
    struct Case {
        Value in;
        float out;
    };
    // 0.125 is 12.5 hundredths and goes to 12, while 0.375 is 37.5 and goes to 38. 123456789
    // becomes 123456792 because floats of that size lie 8 apart.
    const Case cases[] = {
        {Value(0.125f), 0.12f},  // an exact tie goes to the even neighbour
        {Value(0.375f), 0.38f},
        {Value(-0.125f), -0.12f},
        {Value(1.005f), 1.0f},   // 1.005f is just below the tie
        {Value(2.345f), 2.35f},  // and 2.345f just above it
        {Value(0.005f), 0.0f},
        {Value(2.675), 2.67f},  // a double goes through float first
        {Value("3.14159"), 3.14f},
        {Value(" 1.115 "), 1.12f},
        {Value("-1e-3"), -0.0f},
        {Value(7), 7.0f},
        {Value(int64_t(123456789)), 123456792.0f},
        {Value(true), 1.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(Util::Float(c.in), c.out) << testing::PrintToString(c.in);

    // 1e300 and 1e40 are valid numbers, but exceed the float range of about 3.4e38.
    for (const Value& v : {Value("abc"), Value(""), Value("1.5x"), Value(1e300), Value("1e40")})
        EXPECT_THROW(Util::Float(v), ConversionError) << testing::PrintToString(v);
}

TEST(UtilConvert, ErrorsNameTheOperationAndTheValue) {
    // Caught by hand because the message itself is checked; FAIL covers the case that nothing is
    // thrown.
    try {
        Util::Int(Value("abc"));
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "Int: cannot convert text 'abc': not an integer");
    }
}
