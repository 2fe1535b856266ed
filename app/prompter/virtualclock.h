#pragma once

#include "prompter/sessionclock.h"

#include <map>

namespace tellwave {

/// A clock that moves only when told: timers fire in time order as `advance` passes them.
class VirtualClock final : public ISessionClock {
public:
    explicit VirtualClock(std::int64_t start = 1'700'000'000'000);

    [[nodiscard]] std::int64_t now() const override { return m_now; }
    [[nodiscard]] TimerId startTimer(std::int64_t intervalMs, bool repeating,
                                     std::function<void()> fire) override;
    void stopTimer(TimerId id) override;

    /// Moves time on by `ms`, firing every timer due on the way at its own moment.
    void advance(std::int64_t ms);
    [[nodiscard]] std::size_t activeTimers() const { return m_timers.size(); }

private:
    struct Timer {
        std::int64_t due = 0;
        std::int64_t interval = 0;
        bool repeating = false;
        std::function<void()> fire;
    };

    std::int64_t m_now;
    TimerId m_next = 1;
    std::map<TimerId, Timer> m_timers;
};

} // namespace tellwave
