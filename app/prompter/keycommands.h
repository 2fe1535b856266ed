#pragma once

#include "prompter/promptersettings.h"
#include "prompter/sessionclock.h"
#include "prompter/sessiontimer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tellwave {

class PromptSession;

/// The reader's keys, through the button map, as the session's operations. The key for the top
/// has to be held a moment, so that a slip does not lose the place.
class KeyCommands {
public:
    static constexpr std::int64_t holdTopMs = 600;

    KeyCommands(PromptSession& session, ISessionClock& clock);

    /// True when the key was taken over (its default action prevented).
    bool keyDown(const ButtonMap& map, const std::string& key, bool repeat, bool commandHeld,
                 bool typing);
    void keyUp(const std::string& key);

private:
    PromptSession& m_session;
    std::optional<std::string> m_topKey;
    SessionTimer m_topTimer;
};

} // namespace tellwave
