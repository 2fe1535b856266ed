#include "prompter/takephases.h"

#include <algorithm>
#include <utility>

namespace tellwave {

TakePhases::TakePhases(ISessionClock& clock)
    : m_clock(clock)
    , m_countdownTimer(clock)
    , m_countdownRedraw(clock)
    , m_clockRedraw(clock)
    , m_resetTimer(clock)
    , m_hideTimer(clock)
{}

std::int64_t TakePhases::elapsedMs() const
{
    return m_accumulated + (m_stretchStart ? m_clock.now() - *m_stretchStart : 0);
}

int TakePhases::countdownSeconds() const
{
    if (m_phase != TakePhase::countdown) {
        return 0;
    }
    const std::int64_t left = countdownMs - (m_clock.now() - m_countdownStart);
    return std::max(1, static_cast<int>((left + 999) / 1000));
}

double TakePhases::countdownFraction() const
{
    if (m_phase != TakePhase::countdown) {
        return 0;
    }
    const double left = static_cast<double>(countdownMs - (m_clock.now() - m_countdownStart));
    return std::clamp(left / countdownMs, 0.0, 1.0);
}

void TakePhases::beginCountdown(std::function<void()> done)
{
    m_countdownStart = m_clock.now();
    m_countdownTimer.start(countdownMs, false, std::move(done));
}

void TakePhases::cancelCountdown()
{
    m_countdownTimer.stop();
}

void TakePhases::openStretch()
{
    m_stretchStart = m_clock.now();
}

void TakePhases::closeStretch()
{
    if (m_stretchStart) {
        m_accumulated += m_clock.now() - *m_stretchStart;
        m_stretchStart.reset();
    }
}

void TakePhases::restoreElapsed(std::int64_t elapsedMs)
{
    m_accumulated = elapsedMs;
}

void TakePhases::clearElapsed()
{
    m_accumulated = 0;
    m_stretchStart.reset();
}

void TakePhases::scheduleReset(std::function<void()> reset)
{
    m_resetTimer.start(endedResetMs, false, std::move(reset));
}

void TakePhases::cancelReset()
{
    m_resetTimer.stop();
}

void TakePhases::scheduleHide(bool overlayOpen, std::function<void()> hide)
{
    m_hideTimer.stop();
    if (m_phase == TakePhase::live && m_controlsShown && !overlayOpen) {
        m_hideTimer.start(hideControlsMs, false, std::move(hide));
    }
}

void TakePhases::keepRedraws(const std::function<void()>& redraw)
{
    if (m_phase != TakePhase::countdown) {
        m_countdownTimer.stop();
    }
    m_countdownRedraw.keep(m_phase == TakePhase::countdown, countdownRedrawMs, redraw);
    m_clockRedraw.keep(m_phase == TakePhase::live, clockRedrawMs, redraw);
}

} // namespace tellwave
