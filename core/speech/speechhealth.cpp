#include "speech/speechhealth.h"

namespace tellwave {

namespace {

// Whether `to` lies at least `gap` (positive) after `from`, for any two times: the distance
// between extreme times overflows a signed 64-bit integer but fits in an unsigned one.
bool isAtLeastAfter(std::int64_t from, std::int64_t to, std::int64_t gap)
{
    return to >= from && static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from) >=
                             static_cast<std::uint64_t>(gap);
}

} // namespace

SpeechHealth::SpeechHealth(std::int64_t now)
    : m_state{Health::ok, HealthReason::none, now}
    , m_lastWordAt(now)
{}

void SpeechHealth::word(std::int64_t t)
{
    m_lastWordAt = t;
    m_engineDown = false;
    m_talkingSince.reset();
    setState(Health::ok, HealthReason::none, t);
}

void SpeechHealth::level(double v, std::int64_t t)
{
    if (v == 0) {
        if (!m_zeroSince) {
            m_zeroSince = t;
        }
    } else {
        m_zeroSince.reset();
    }
    if (v >= talkingLevel) {
        if (!m_talkingSince) {
            m_talkingSince = t;
        }
        m_lastLoudAt = t;
    } else if (m_talkingSince && isAtLeastAfter(m_lastLoudAt, t, quietGap + 1)) {
        m_talkingSince.reset();
    }
}

void SpeechHealth::engineError()
{
    m_engineDown = true;
}

void SpeechHealth::micLost()
{
    m_micGone = true;
}

const HealthState& SpeechHealth::tick(std::int64_t t)
{
    if (m_micGone || (m_zeroSince && isAtLeastAfter(*m_zeroSince, t, deadInputTime))) {
        setState(Health::assist, HealthReason::mic, t);
    } else if (m_engineDown) {
        setState(Health::assist, HealthReason::engine, t);
    } else if (m_talkingSince && isAtLeastAfter(*m_talkingSince, t, stallTime) &&
               isAtLeastAfter(m_lastWordAt, t, stallTime)) {
        setState(Health::assist, HealthReason::stall, t);
    } else if (m_state.health == Health::assist && m_state.reason == HealthReason::mic) {
        setState(Health::ok, HealthReason::none, t);
    }
    return m_state;
}

void SpeechHealth::setState(Health health, HealthReason reason, std::int64_t t)
{
    if (m_state.health != health || m_state.reason != reason) {
        m_state = {health, reason, t};
    }
}

} // namespace tellwave
