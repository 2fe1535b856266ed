#include "util/format.h"

#include <array>
#include <string_view>

namespace tellwave {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kDayMs = 86'400'000;

constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
// en-GB abbreviates September to four letters.
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar",  "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct CivilDate {
    int day = 1;
    int month = 1; // 1..12
};

// Day and month of a count of days since 1970-01-01 in the proleptic Gregorian calendar.
CivilDate civilFromDays(std::int64_t days)
{
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    return CivilDate{
        .day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1),
        .month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9),
    };
}

// The UTC moment of the local midnight that began the local day holding `utcMs`.
std::int64_t localMidnightUtc(std::int64_t utcMs, const UtcOffsetAt& offsetAt)
{
    const std::int64_t offsetNow = offsetAt(utcMs);
    const std::int64_t localMidnight = floorDiv(utcMs + offsetNow, kDayMs) * kDayMs;
    // The offset at midnight may differ from now's when a clock change falls in between.
    return localMidnight - offsetAt(localMidnight - offsetNow);
}

} // namespace

std::string formatCount(std::int64_t value)
{
    const bool negative = value < 0;
    // Through unsigned so that the most negative value has a magnitude too.
    std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    std::string digits;
    int inGroup = 0;
    do {
        if (inGroup == 3) {
            digits.push_back(',');
            inGroup = 0;
        }
        digits.push_back(static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
        ++inGroup;
    } while (magnitude != 0);
    if (negative) {
        digits.push_back('-');
    }
    return {digits.rbegin(), digits.rend()};
}

std::string relativeTime(std::int64_t momentMs, std::int64_t nowMs, const UtcOffsetAt& offsetAt)
{
    const std::int64_t age = nowMs - momentMs;
    if (age < kMinuteMs) {
        return "Just now";
    }
    if (age < kHourMs) {
        return std::to_string(age / kMinuteMs) + "m ago";
    }
    const std::int64_t midnight = localMidnightUtc(nowMs, offsetAt);
    if (momentMs >= midnight) {
        return std::to_string(age / kHourMs) + "h ago";
    }
    if (momentMs >= midnight - kDayMs) {
        return "Yesterday";
    }
    const std::int64_t localDays = floorDiv(momentMs + offsetAt(momentMs), kDayMs);
    if (momentMs >= midnight - 6 * kDayMs) {
        // 1970-01-01 was a Thursday.
        const auto weekday = static_cast<std::size_t>(((localDays + 4) % 7 + 7) % 7);
        return std::string(kWeekdays.at(weekday));
    }
    const CivilDate date = civilFromDays(localDays);
    return std::to_string(date.day) + " " +
           std::string(kMonths.at(static_cast<std::size_t>(date.month - 1)));
}

} // namespace tellwave
