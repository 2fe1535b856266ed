#pragma once

#include "prompter/sessionclock.h"
#include "prompter/sessiontimer.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace tellwave {

enum class TakePhase { idle, countdown, live, paused, ended };

/// Where a take stands: its phase, the countdown, the take's clock (which runs only while live),
/// whether the controls show, and the timers that belong to these.
class TakePhases {
public:
    static constexpr std::int64_t countdownMs = 3000;
    static constexpr std::int64_t hideControlsMs = 1500;
    static constexpr std::int64_t endedResetMs = 1000;
    static constexpr std::int64_t countdownRedrawMs = 50;
    static constexpr std::int64_t clockRedrawMs = 250;

    explicit TakePhases(ISessionClock& clock);

    [[nodiscard]] TakePhase phase() const { return m_phase; }
    void setPhase(TakePhase phase) { m_phase = phase; }
    [[nodiscard]] bool controlsShown() const { return m_controlsShown; }
    void setControlsShown(bool shown) { m_controlsShown = shown; }

    [[nodiscard]] std::int64_t elapsedMs() const;
    /// Whole seconds left of the countdown, at least 1; 0 when not counting down.
    [[nodiscard]] int countdownSeconds() const;
    /// 1 at the start of the countdown down to 0 at its end.
    [[nodiscard]] double countdownFraction() const;

    /// The countdown runs from now; `done` once it is over.
    void beginCountdown(std::function<void()> done);
    void cancelCountdown();
    /// A live stretch starts now.
    void openStretch();
    /// The running stretch, if any, counts into the take's time.
    void closeStretch();
    /// Continues a take that had run for `elapsedMs`.
    void restoreElapsed(std::int64_t elapsedMs);
    void clearElapsed();
    /// Runs `reset` a moment after the take ended.
    void scheduleReset(std::function<void()> reset);
    void cancelReset();
    /// Hides the controls of a live take a while after they showed; `hide` decides then.
    void scheduleHide(bool overlayOpen, std::function<void()> hide);
    /// The countdown and the clock redraw while they run; a countdown ends with its phase.
    void keepRedraws(const std::function<void()>& redraw);

private:
    ISessionClock& m_clock;
    TakePhase m_phase = TakePhase::idle;
    bool m_controlsShown = true;
    std::int64_t m_countdownStart = 0;
    std::int64_t m_accumulated = 0;
    std::optional<std::int64_t> m_stretchStart;

    SessionTimer m_countdownTimer;
    SessionTimer m_countdownRedraw;
    SessionTimer m_clockRedraw;
    SessionTimer m_resetTimer;
    SessionTimer m_hideTimer;
};

} // namespace tellwave
