#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Hushling::Utilities {

// A point in time with the UTC offset of the clock that made it, to the microsecond. Its text form is ISO 8601
// with seven fraction digits and the offset, "2024-05-01T19:04:05.1234560+07:00", the form the network records
// carry.
class DateTime {
public:
    using Microseconds = std::chrono::sys_time<std::chrono::microseconds>;

    DateTime() = default;
    DateTime(Microseconds utc, int offsetMinutes) : utc(utc), offsetMinutes(offsetMinutes) {}

    // The system clock, with the machine's local offset.
    static DateTime Now();
    // Accepts "YYYY-MM-DDTHH:MM:SS", an optional fraction of 1 to 7 digits (beyond microseconds dropped) and an
    // optional "Z" or "+HH:MM"/"-HH:MM" (none: offset 0). nullopt for anything else, or an impossible date.
    static std::optional<DateTime> Parse(std::string_view text);

    std::string ToIso8601() const;
    Microseconds Utc() const { return utc; }
    int OffsetMinutes() const { return offsetMinutes; }

    // The same instant and the same offset.
    friend bool operator==(const DateTime&, const DateTime&) = default;

private:
    Microseconds utc{};
    int offsetMinutes = 0;
};

}  // namespace Korvel::Hushling::Utilities
