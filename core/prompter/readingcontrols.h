#pragma once

#include <cstddef>

namespace tellwave {

/// The limits of the prompter's reading controls.
namespace reading {
inline constexpr int minPace = 80;
inline constexpr int maxPace = 260;
inline constexpr int paceStep = 10;
inline constexpr int minSize = 24;
inline constexpr int maxSize = 96;
inline constexpr int sizeStep = 2;
} // namespace reading

/// The pace moved by `delta` words per minute, kept within 80 … 260.
[[nodiscard]] int steppedPace(int pace, int delta);
/// The text size moved by `delta`, kept within 24 … 96.
[[nodiscard]] int steppedSize(int size, int delta);
/// The next column width of the cycle 60, 70, 80, 90, 100; a value outside it goes to 60.
[[nodiscard]] int nextWidth(int widthPct);
/// Milliseconds between two steps at `pace` words per minute.
[[nodiscard]] double stepInterval(int pace);
/// The progress line's length in whole percent; 0 without tokens.
[[nodiscard]] int progressPercent(std::size_t cursor, std::size_t tokenCount);

} // namespace tellwave
