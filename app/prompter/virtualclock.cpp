/*
 * Runs time only when told, for driving session timers by hand. `startTimer` files a timer under a
 * rising id with its first due time, and `advance` fires every timer due up to the target in time
 * order, moving `now` to each timer's moment before its callback, so a callback reads its own
 * firing time.
 */
#include "prompter/virtualclock.h"

#include <algorithm>
#include <utility>

namespace tellwave {

VirtualClock::VirtualClock(std::int64_t start)
    : m_now(start)
{}

ISessionClock::TimerId VirtualClock::startTimer(std::int64_t intervalMs, bool repeating,
                                                std::function<void()> fire)
{
    const TimerId id = m_next++;
    intervalMs = std::max<std::int64_t>(intervalMs, 0);
    // The interval is at least 1 so a repeating timer started with 0 cannot fire forever at one
    // moment; for example, `startTimer(0, true, f)` followed by `advance(3)` fires `f` at +0, +1,
    // +2 and +3.
    m_timers[id] = Timer{m_now + intervalMs, std::max<std::int64_t>(intervalMs, 1), repeating,
                         std::move(fire)};
    return id;
}

void VirtualClock::stopTimer(TimerId id)
{
    m_timers.erase(id);
}

void VirtualClock::advance(std::int64_t ms)
{
    const std::int64_t until = m_now + ms;
    for (;;) {
        // The earliest due timer; among equals the one started first.
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.due <= until &&
                (next == m_timers.end() || it->second.due < next->second.due)) {
                next = it;
            }
        }
        if (next == m_timers.end()) {
            break;
        }
        m_now = next->second.due;
        const TimerId id = next->first;
        // The callback is copied before the entry may be erased, because erasing destroys the
        // stored function.
        std::function<void()> fire = next->second.fire;
        if (next->second.repeating) {
            // The next due time is set before firing, so a callback that stops its own timer
            // leaves nothing stale.
            next->second.due += next->second.interval;
        } else {
            m_timers.erase(next);
        }
        fire(); // may start or stop timers, this one included
        (void)id;
    }
    // Time ends at the target even when no timer was due.
    m_now = until;
}

} // namespace tellwave
