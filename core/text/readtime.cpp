#include "text/readtime.h"

#include <cmath>

namespace tellwave {

namespace {

// Rounds half up and keeps the result inside what an int64 holds; NaN and negatives give 0.
std::int64_t roundHalfUpNonNegative(double value)
{
    if (!(value > 0.0)) {
        return 0;
    }
    constexpr double kMax = 0x1p62; // far beyond any reading time, well inside an int64
    return value >= kMax ? static_cast<std::int64_t>(kMax)
                         : static_cast<std::int64_t>(std::floor(value + 0.5));
}

std::string minutesAndSeconds(std::int64_t totalSeconds, std::size_t minuteDigits)
{
    std::string minutes = std::to_string(totalSeconds / 60);
    if (minutes.size() < minuteDigits) {
        minutes.insert(0, minuteDigits - minutes.size(), '0');
    }
    const std::int64_t seconds = totalSeconds % 60;
    return minutes + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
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
