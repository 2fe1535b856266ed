/*
 * Two separate pieces of state: a pending moment that each schedule call overwrites and takeDue
 * consumes, and the running and again flags that fold requests made during a run into one
 * follow-up.
 */
#include "sync/syncschedule.h"

namespace tellwave::sync {

std::int64_t SyncSchedule::schedule(std::int64_t now, std::int64_t delayMs)
{
    m_pending = now + delayMs;
    return *m_pending;
}

bool SyncSchedule::takeDue(std::int64_t now)
{
    if (!m_pending || *m_pending > now) {
        return false;
    }
    m_pending.reset();
    return true;
}

bool SyncSchedule::requestRun()
{
    if (m_running) {
        m_again = true;
        return false;
    }
    m_running = true;
    return true;
}

bool SyncSchedule::finishRun()
{
    // m_running stays true here, so the follow-up run starts without calling requestRun.
    if (m_again) {
        m_again = false;
        return true;
    }
    m_running = false;
    return false;
}

} // namespace tellwave::sync
