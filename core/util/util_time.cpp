// Time and date text.
#include "core/util/util_time.h"

#include <cstdio>

namespace Util {

using namespace std::chrono;

int64_t GetTime() {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string DateTimeFormat(DateTime time) {
    // Rounds down instead of truncating, so a time before 1970 still falls on the right day with a
    // positive time of day: one second before the epoch prints 1969-12-31 23:59:59.
    const auto day = floor<days>(time);
    const year_month_day ymd{day};
    const hh_mm_ss hms{floor<seconds>(time - day)};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                  int(hms.minutes().count()), int(hms.seconds().count()));
    return buf;
}

std::string SecondFormatHMS(int second) {
    // Truncating casts give each part the sign of the span.
    seconds rest{second};
    // Each unit is taken out of what the larger ones left. For 90061: 1 day leaves 3661, 1 hour
    // leaves 61, 1 minute leaves 1 second.
    const auto d = duration_cast<days>(rest);
    rest -= d;
    const auto h = duration_cast<hours>(rest);
    rest -= h;
    const auto m = duration_cast<minutes>(rest);
    rest -= m;
    const std::string s = std::to_string(rest.count()) + "秒";
    if (second < 60) return s;
    const std::string ms = std::to_string(m.count()) + "分" + s;
    if (second < 3600) return ms;
    const std::string hms = std::to_string(h.count()) + "时" + ms;
    if (second < 86400) return hms;
    return std::to_string(d.count()) + "天" + hms;
}

int DaysFrom2000(DateTime time) {
    const auto epoch2000 = sys_days{year{2000} / January / 1};
    // The cast drops the fraction towards zero on both sides of the epoch: 36 hours after it gives
    // 1 and 36 hours before it gives -1.
    return int(duration_cast<days>(time - epoch2000).count());
}

}  // namespace Util
