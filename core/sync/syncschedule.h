#pragma once

#include <cstdint>
#include <optional>

namespace tellwave::sync {

/// After the last local change, the run waits this long, so a burst of edits gives one push.
inline constexpr std::int64_t kEditDelayMs = 1500;
/// While the window is visible it syncs this often.
inline constexpr std::int64_t kVisibleIntervalMs = 30000;

/// When a window's sync runs: one pending moment that every request moves, and one run at a
/// time, with requests made during a run folded into exactly one more run after it.
class SyncSchedule {
public:
    /// A run is wanted `delayMs` after `now`, replacing the moment pending; answers it.
    std::int64_t schedule(std::int64_t now, std::int64_t delayMs = kEditDelayMs);
    [[nodiscard]] std::optional<std::int64_t> pending() const { return m_pending; }
    /// Clears the pending moment when it has come; true then.
    bool takeDue(std::int64_t now);

    /// Asks to run now: true when the run may start, false when one is running (it is followed
    /// by one more, however many ask meanwhile).
    bool requestRun();
    /// The run ended: true when the folded requests want their one run now.
    bool finishRun();
    [[nodiscard]] bool running() const { return m_running; }

private:
    std::optional<std::int64_t> m_pending;
    bool m_running = false;
    bool m_again = false;
};

} // namespace tellwave::sync
