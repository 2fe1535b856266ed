/*
 * Clamped arithmetic for the prompter's reading controls: pace and size steps, the width cycle, a
 * pace's step interval and the cursor's progress percentage.
 */
#include "prompter/readingcontrols.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tellwave {

int steppedPace(int pace, int delta)
{
    return std::clamp(pace + delta, reading::minPace, reading::maxPace);
}

int steppedSize(int size, int delta)
{
    return std::clamp(size + delta, reading::minSize, reading::maxSize);
}

int nextWidth(int widthPct)
{
    constexpr std::array<int, 5> cycle = {60, 70, 80, 90, 100};
    const auto* at = std::find(cycle.begin(), cycle.end(), widthPct);
    // Both the last width, 100, and any width not in the cycle wrap to 60.
    if (at == cycle.end() || at + 1 == cycle.end()) {
        return cycle.front();
    }
    return *(at + 1);
}

double stepInterval(int pace)
{
    // A pace of 150 words per minute gives 400 ms; max keeps a pace of 0 or less from dividing by
    // zero.
    return 60000.0 / std::max(pace, 1);
}

int progressPercent(std::size_t cursor, std::size_t tokenCount)
{
    if (tokenCount == 0) {
        return 0;
    }
    return static_cast<int>(
        std::lround(static_cast<double>(std::min(cursor, tokenCount)) * 100.0 / tokenCount));
}

} // namespace tellwave
