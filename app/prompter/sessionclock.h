#pragma once

#include <cstdint>
#include <functional>

namespace tellwave {

/// The time and timers of a prompter session. The window uses the system clock and Qt timers;
/// tests and benchmarks advance a virtual one.
class ISessionClock {
public:
    using TimerId = int;

    virtual ~ISessionClock() = default;

    /// Milliseconds since the epoch.
    [[nodiscard]] virtual std::int64_t now() const = 0;
    /// Calls `fire` after `intervalMs`, and again every `intervalMs` when `repeating`.
    [[nodiscard]] virtual TimerId startTimer(std::int64_t intervalMs, bool repeating,
                                             std::function<void()> fire) = 0;
    /// Does nothing for a timer that has fired its last or was stopped.
    virtual void stopTimer(TimerId id) = 0;
};

} // namespace tellwave
