#pragma once

#include <cstdint>
#include <string>

namespace tellwave {

/// Seconds to read `words` at `wpm` words per minute, rounded half up; 0 for a pace that is
/// not positive.
[[nodiscard]] std::int64_t readSeconds(std::int64_t words, double wpm);

/// "m:ss": seconds rounded half up, negative as 0, minutes without a cap.
[[nodiscard]] std::string formatReadTime(double seconds);

/// "mm:ss" of whole seconds (rounded down), negative as 0; minutes at least two digits.
[[nodiscard]] std::string formatClock(std::int64_t milliseconds);

} // namespace tellwave
