/*
 * Checks the time helpers against fixed moments and exact expected text, so those results do not
 * depend on when the tests run. At builds such a moment from calendar parts, and only the last
 * test reads the real clock.
 */
#include "core/util/util_time.h"

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {
Util::DateTime At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
           milliseconds{ms};
}
}  // namespace

TEST(UtilTime, SecondFormatHmsPicksTheUnitsByRange) {
    // The last row is the largest 32-bit int: 24855 days take 2147472000 seconds, and the 11647
    // left over are 3 h 14 min 7 s.
    const std::pair<int, const char*> rows[] = {
        {0, "0秒"},
        {59, "59秒"},
        {-5, "-5秒"},
        {-65, "-5秒"},  // below 60 only the seconds part is shown
        {60, "1分0秒"},
        {3599, "59分59秒"},
        {3600, "1时0分0秒"},
        {86399, "23时59分59秒"},
        {86400, "1天0时0分0秒"},
        {90061, "1天1时1分1秒"},
        {2147483647, "24855天3时14分7秒"},
    };
    for (auto& [s, text] : rows) EXPECT_EQ(Util::SecondFormatHMS(s), text) << s;
}

TEST(UtilTime, DaysFrom2000TruncatesTowardZero) {
    struct Case {
        Util::DateTime t;
        int days;
    };
    // Noon on 1999-12-30 is 1.5 days before the epoch and must give -1, where rounding down would
    // give -2.
    const Case cases[] = {
        {At(2000, 1, 1), 0},        {At(1999, 12, 31, 12), 0},
        {At(2000, 1, 2), 1},        {At(2000, 1, 1, 23, 59, 59, 999), 0},
        {At(1999, 12, 30, 12), -1}, {At(1999, 12, 30), -2},
        {At(2024, 3, 1, 6), 8826},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Util::DaysFrom2000(c.t), c.days) << Util::DateTimeFormat(c.t);
}

TEST(UtilTime, DateTimeFormatWritesTwoDigitFieldsAndDropsFractions) {
    EXPECT_EQ(Util::DateTimeFormat(At(2024, 3, 5, 7, 8, 9, 999)), "2024-03-05 07:08:09");
    EXPECT_EQ(Util::DateTimeFormat(At(1999, 12, 31, 23, 59, 59)), "1999-12-31 23:59:59");
    // This moment is -500 ms from 1970, so cutting toward zero would print 1970-01-01 00:00:00.
    EXPECT_EQ(Util::DateTimeFormat(At(1969, 12, 31, 23, 59, 59, 500)), "1969-12-31 23:59:59");
}

TEST(UtilTime, GetTimeIsMillisecondsSince1970) {
    auto ms = [] {
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
    // Readings taken on both sides bracket the call; equal values are allowed because all three
    // may fall in one millisecond.
    int64_t before = ms();
    int64_t t = Util::GetTime();
    int64_t after = ms();
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
}
