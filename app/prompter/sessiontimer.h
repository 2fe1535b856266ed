#pragma once

#include "prompter/sessionclock.h"

#include <cstdint>
#include <functional>

namespace tellwave {

/// One timer of a prompter session on its clock. It forgets its id when it fires its last or is
/// stopped, and stops when it goes, so no owner keeps ids by hand.
class SessionTimer {
public:
    explicit SessionTimer(ISessionClock& clock);
    ~SessionTimer();
    SessionTimer(const SessionTimer&) = delete;
    SessionTimer& operator=(const SessionTimer&) = delete;

    [[nodiscard]] bool running() const { return m_id != 0; }
    /// Starts afresh, dropping a run still due.
    void start(std::int64_t intervalMs, bool repeating, std::function<void()> fire);
    /// A repeating run while `wanted`; one already running is left as it is.
    void keep(bool wanted, std::int64_t intervalMs, std::function<void()> fire);
    void stop();

private:
    ISessionClock& m_clock;
    ISessionClock::TimerId m_id = 0;
};

} // namespace tellwave
