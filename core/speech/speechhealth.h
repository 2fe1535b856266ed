#pragma once

#include "speech/healthtypes.h"

#include <cstdint>
#include <optional>

namespace tellwave {

/// Decides whether voice following works ("ok") or whether the prompter should carry the reader
/// at their pace ("assist"): a lost or digitally silent microphone, a failed engine, or someone
/// talking for seconds while no word comes back. Times are milliseconds, passed in.
class SpeechHealth {
public:
    static constexpr double talkingLevel = 0.02;
    static constexpr std::int64_t stallTime = 4000;
    static constexpr std::int64_t quietGap = 700;
    static constexpr std::int64_t deadInputTime = 3000;

    explicit SpeechHealth(std::int64_t now);

    [[nodiscard]] const HealthState& current() const { return m_state; }

    /// A word was heard at `t`.
    void word(std::int64_t t);
    /// The RMS level `v` of a block captured at `t`.
    void level(double v, std::int64_t t);
    void engineError();
    /// The microphone track ended or was muted.
    void micLost();

    /// Re-evaluates at `t`. The returned state is the previous one, `since` included, unless the
    /// health or the reason changed.
    const HealthState& tick(std::int64_t t);

private:
    void setState(Health health, HealthReason reason, std::int64_t t);

    HealthState m_state;
    std::int64_t m_lastWordAt = 0;
    std::optional<std::int64_t> m_talkingSince;
    std::int64_t m_lastLoudAt = 0;
    std::optional<std::int64_t> m_zeroSince;
    bool m_engineDown = false;
    bool m_micGone = false;
};

} // namespace tellwave
