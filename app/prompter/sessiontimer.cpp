#include "prompter/sessiontimer.h"

#include <utility>

namespace tellwave {

SessionTimer::SessionTimer(ISessionClock& clock)
    : m_clock(clock)
{}

SessionTimer::~SessionTimer()
{
    stop();
}

void SessionTimer::start(std::int64_t intervalMs, bool repeating, std::function<void()> fire)
{
    stop();
    if (repeating) {
        m_id = m_clock.startTimer(intervalMs, true, std::move(fire));
        return;
    }
    // Forgotten before it fires: what it runs may start this timer again.
    m_id = m_clock.startTimer(intervalMs, false, [this, fire = std::move(fire)] {
        m_id = 0;
        fire();
    });
}

void SessionTimer::keep(bool wanted, std::int64_t intervalMs, std::function<void()> fire)
{
    if (wanted && !m_id) {
        m_id = m_clock.startTimer(intervalMs, true, std::move(fire));
    } else if (!wanted) {
        stop();
    }
}

void SessionTimer::stop()
{
    if (m_id) {
        m_clock.stopTimer(m_id);
        m_id = 0;
    }
}

} // namespace tellwave
