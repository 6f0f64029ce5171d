// Time and date text: milliseconds since 1970, formatted dates, spans in
// Chinese units, days since 2000.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Util {

// A date and time; its fields are read as UTC.
using DateTime = std::chrono::system_clock::time_point;

// Milliseconds from 1970-01-01 00:00:00 UTC to now, fractions dropped.
int64_t GetTime();
// "yyyy-MM-dd HH:mm:ss", 24-hour clock, two-digit fields.
std::string DateTimeFormat(DateTime time);
// 59 -> "59秒", 60 -> "1分0秒", 3600 -> "1时0分0秒", 90061 -> "1天1时1分1秒".
// Below 60 only the seconds part is shown (negative spans give negative parts).
std::string SecondFormatHMS(int second);
// Whole days from 2000-01-01 00:00:00 to `time`, truncated toward zero.
int DaysFrom2000(DateTime time);

}  // namespace Util
