#pragma once

#include "tracker/trackertypes.h"

#include <cstdint>

namespace tellwave {

/// Tells a caller that looks at its clock now and then, rather than setting a timer, when the
/// speaker has paused (`speakerPauseMs` without a heard word): once a pause, never before the
/// first word.
class SpeakerPause {
public:
    void wordsHeard(std::int64_t nowMs)
    {
        m_lastWordAt = nowMs;
        m_speaking = true;
    }

    /// True the first time it is asked `speakerPauseMs` or more after the last word.
    [[nodiscard]] bool begins(std::int64_t nowMs)
    {
        if (!m_speaking || nowMs - m_lastWordAt < speakerPauseMs) {
            return false;
        }
        m_speaking = false;
        return true;
    }

private:
    std::int64_t m_lastWordAt = 0;
    bool m_speaking = false; ///< a word was heard and no pause has begun since
};

} // namespace tellwave
