/*
 * Converts between ISO 8601 text and a UTC instant paired with an offset in minutes. Parse reads
 * local time and subtracts the offset to get UTC; ToIso8601 adds it back before splitting the
 * value into fields.
 */
#include "game/core/utilities/DateTime.h"

#include <cstdio>
#include <ctime>

namespace Korvel::Hushling::Utilities {

namespace {
using namespace std::chrono;

// Takes exactly count digits with no sign or blanks, and checks the length first, so callers may
// pass a position past the end.
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}
}  // namespace

DateTime DateTime::Now() {
    auto now = time_point_cast<microseconds>(system_clock::now());
    std::time_t seconds = system_clock::to_time_t(time_point_cast<system_clock::duration>(now));
    std::tm local{};
    localtime_r(&seconds, &local);
    // The offset comes in seconds for this very moment, daylight saving included: 25200 / 60 gives
    // 420 for +07:00.
    return DateTime(now, static_cast<int>(local.tm_gmtoff / 60));
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
    int y, mo, d, h, mi, s;
    if (text.size() < 19 || !Digits(text, 0, 4, y) || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
        !Digits(text, 8, 2, d) || text[10] != 'T' || !Digits(text, 11, 2, h) || text[13] != ':' ||
        !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s))
        return std::nullopt;
    year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    if (!date.ok() || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    size_t at = 19;
    int64_t micros = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // A seventh digit is counted but not added, so "1234567" yields 123456, cut off and
            // not rounded.
            if (digits < 6)
                micros = micros * 10 + (text[at] - '0');
            ++digits;
            ++at;
        }
        if (digits == 0 || digits > 7)
            return std::nullopt;
        // Scales short fractions up to microseconds: ".5" reads 5, then five steps make it 500000.
        for (size_t i = digits; i < 6; ++i)
            micros *= 10;
    }
    int offset = 0;
    if (at < text.size()) {
        if (text[at] == 'Z') {
            ++at;
        } else if (text[at] == '+' || text[at] == '-') {
            int oh, om;
            if (!Digits(text, at + 1, 2, oh) || at + 3 >= text.size() || text[at + 3] != ':' ||
                !Digits(text, at + 4, 2, om) || oh > 14 || om > 59)
                return std::nullopt;
            // The sign covers hours and minutes together: "-05:30" gives -330.
            offset = (oh * 60 + om) * (text[at] == '-' ? -1 : 1);
            at += 6;
        }
    }
    // Leftover text fails the parse, as does an unknown character where the zone would stand.
    if (at != text.size())
        return std::nullopt;
    auto local = sys_days(date) + hours(h) + minutes(mi) + seconds(s) + microseconds(micros);
    return DateTime(local - minutes(offset), offset);
}

std::string DateTime::ToIso8601() const {
    auto local = utc + minutes(offsetMinutes);
    // floor rounds towards the past, so the time of day stays non-negative before 1970: one second
    // before the epoch is 23:59:59 of the previous day.
    auto dayPoint = floor<days>(local);
    year_month_day date(dayPoint);
    hh_mm_ss<microseconds> time(local - dayPoint);
    int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buffer[64];
    // The seventh fraction digit is a literal 0, since the value holds only six. The sign is
    // printed apart from the absolute offset, because -330 would otherwise put a minus on the
    // minutes too.
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%06lld0%c%02d:%02d",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<long long>(time.subseconds().count()),
                  offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return buffer;
}

}  // namespace Korvel::Hushling::Utilities
