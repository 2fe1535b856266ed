#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tellwave {

/// The integer in en-GB digit grouping: 1234567 gives "1,234,567".
[[nodiscard]] std::string formatCount(std::int64_t value);

/// Offset of local time from UTC, in milliseconds, at the given UTC moment. Passed in so that
/// the rules stay free of the process's time zone; the system one lives with the clock.
using UtcOffsetAt = std::function<std::int64_t(std::int64_t utcMs)>;

/// How long ago `momentMs` was, seen at `nowMs`: "Just now", "5m ago", "3h ago", "Yesterday",
/// a weekday ("Mon") within the last week, else day and month ("5 Mar"). Days begin at local
/// midnight as `offsetAt` describes it.
[[nodiscard]] std::string relativeTime(std::int64_t momentMs, std::int64_t nowMs,
                                       const UtcOffsetAt& offsetAt);

} // namespace tellwave
