#pragma once

#include <QElapsedTimer>

namespace tellwave {

/// Milliseconds of the system's monotonic clock, one scale for every object of the program, so
/// that a word's instant and a take's start can be compared.
[[nodiscard]] inline qint64 monotonicMs()
{
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

} // namespace tellwave
