#include "studio/timelinecollector.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

namespace tellwave {

namespace {

// A day of levels; a clock that jumps further must not make the list fill the memory.
constexpr std::size_t kMaxLevelSlots = 864'000;

} // namespace

bool hasLetterOrDigit(std::string_view word)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): ICU reads UTF-8 as bytes
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(word.data());
    const auto length = static_cast<std::int32_t>(word.size());
    std::int32_t pos = 0;
    while (pos < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, pos, length, c);
        if (c >= 0 && u_isalnum(c)) {
            return true;
        }
    }
    return false;
}

double TimelineCollector::takeSeconds(std::int64_t instant) const
{
    std::int64_t ms = instant - m_start - m_totalPaused;
    if (m_pauseBegan) {
        // While paused the clock stands at the pause, whatever the instant asked about.
        ms -= std::max<std::int64_t>(0, instant - *m_pauseBegan);
    }
    return std::max(0.0, static_cast<double>(ms) / 1000.0);
}

void TimelineCollector::start(std::int64_t readingPosition, std::int64_t now)
{
    *this = TimelineCollector();
    m_active = true;
    m_start = now;
    m_cursor.push_back({0, readingPosition});
}

void TimelineCollector::pause(std::int64_t now)
{
    if (collecting()) {
        m_pauseBegan = now;
    }
}

void TimelineCollector::resume(std::int64_t now)
{
    if (m_pauseBegan) {
        m_totalPaused += std::max<std::int64_t>(0, now - *m_pauseBegan);
        m_pauseBegan.reset();
    }
}

void TimelineCollector::heard(const std::vector<std::string>& words,
                              const std::vector<std::optional<std::int64_t>>& instants,
                              std::int64_t now)
{
    if (!collecting()) {
        return;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!hasLetterOrDigit(words[i])) {
            continue;
        }
        const std::int64_t instant =
            i < instants.size() && instants[i].has_value() ? *instants[i] : now;
        m_words.push_back({words[i], takeSeconds(instant)});
    }
}

void TimelineCollector::level(double rms, std::int64_t now)
{
    if (!collecting() || !std::isfinite(rms)) {
        return;
    }
    const auto slot =
        static_cast<std::size_t>(std::llround(takeSeconds(now) / TakeTimeline::kLevelStep));
    if (slot >= kMaxLevelSlots) {
        return;
    }
    while (m_rms.size() < slot) {
        m_rms.push_back(m_rms.empty() ? 0.0 : m_rms.back());
    }
    if (m_rms.size() == slot) {
        m_rms.push_back(rms);
    } else {
        m_rms[slot] = rms;
    }
}

void TimelineCollector::cursor(std::int64_t tokenIndex, std::int64_t now)
{
    if (!collecting() || (!m_cursor.empty() && m_cursor.back().index == tokenIndex)) {
        return;
    }
    m_cursor.push_back({takeSeconds(now), tokenIndex});
}

double TimelineCollector::elapsed(std::int64_t now) const
{
    return m_active ? takeSeconds(now) : 0.0;
}

std::optional<TakeTimeline> TimelineCollector::snapshot(std::int64_t now) const
{
    if (!m_active) {
        return std::nullopt;
    }
    TakeTimeline timeline;
    timeline.duration = takeSeconds(now);
    timeline.words = m_words;
    timeline.rms = m_rms;
    timeline.cursor = m_cursor;
    return timeline;
}

std::optional<TakeTimeline> TimelineCollector::stop(std::int64_t now)
{
    auto timeline = snapshot(now);
    m_active = false;
    m_pauseBegan.reset();
    return timeline;
}

} // namespace tellwave
