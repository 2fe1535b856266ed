#include "text/readtime.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace tellwave {

namespace {

// Rounds half up and keeps the result inside what an int64 holds; NaN and negatives give 0.
std::int64_t roundHalfUpNonNegative(double value)
{
    if (!(value > 0.0)) {
        return 0;
    }
    constexpr auto kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2);
    return value >= kMax ? static_cast<std::int64_t>(kMax)
                         : static_cast<std::int64_t>(std::floor(value + 0.5));
}

std::string minutesAndSeconds(std::int64_t totalSeconds, int minuteDigits)
{
    char text[48];
    std::snprintf(text, sizeof text, "%0*lld:%02lld", minuteDigits,
                  static_cast<long long>(totalSeconds / 60),
                  static_cast<long long>(totalSeconds % 60));
    return text;
}

} // namespace

std::int64_t readSeconds(std::int64_t words, double wpm)
{
    if (!(wpm > 0.0) || words <= 0) {
        return 0;
    }
    return roundHalfUpNonNegative(static_cast<double>(words) * 60.0 / wpm);
}

std::string formatReadTime(double seconds)
{
    return minutesAndSeconds(roundHalfUpNonNegative(seconds), 1);
}

std::string formatClock(std::int64_t milliseconds)
{
    return minutesAndSeconds(milliseconds > 0 ? milliseconds / 1000 : 0, 2);
}

} // namespace tellwave
