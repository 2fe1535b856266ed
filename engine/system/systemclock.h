#pragma once

#include <cstdint>
#include <string>

// The process's view of time and chance, kept out of core so that core's rules take them as
// parameters.

namespace tellwave {

/// Milliseconds since the epoch.
[[nodiscard]] std::int64_t nowMs();

/// Offset of the process's local time zone from UTC at a UTC moment, in milliseconds.
[[nodiscard]] std::int64_t localUtcOffsetMs(std::int64_t utcMs);

/// A new random identifier: a version-4 UUID from the operating system's random source.
[[nodiscard]] std::string newId();

} // namespace tellwave
