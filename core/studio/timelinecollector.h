#pragma once

#include "studio/studiorecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tellwave {

/// Fills a take's timeline while it records: heard words with their take times, the
/// microphone's level every 0.1 s and the reading position. One per window. Every call takes
/// the present instant in milliseconds of one monotonic clock; take time leaves paused spans out.
class TimelineCollector {
public:
    void start(std::int64_t readingPosition, std::int64_t now);
    void pause(std::int64_t now);
    void resume(std::int64_t now);
    /// Words with the instants at which each was spoken (same clock; nothing means "now").
    /// Words without a letter or digit are dropped. Ignored when inactive or paused.
    void heard(const std::vector<std::string>& words,
               const std::vector<std::optional<std::int64_t>>& instants, std::int64_t now);
    /// The level at the present 0.1 s slot; slots skipped since the last level repeat it.
    void level(double rms, std::int64_t now);
    void cursor(std::int64_t tokenIndex, std::int64_t now);

    /// Take seconds at `now`.
    [[nodiscard]] double elapsed(std::int64_t now) const;
    [[nodiscard]] std::optional<TakeTimeline> snapshot(std::int64_t now) const;
    /// The snapshot, then inactive.
    std::optional<TakeTimeline> stop(std::int64_t now);

    [[nodiscard]] bool active() const { return m_active; }
    [[nodiscard]] bool paused() const { return m_pauseBegan.has_value(); }

private:
    [[nodiscard]] double takeSeconds(std::int64_t instant) const;
    [[nodiscard]] bool collecting() const { return m_active && !m_pauseBegan; }

    bool m_active = false;
    std::int64_t m_start = 0;
    std::int64_t m_totalPaused = 0;
    std::optional<std::int64_t> m_pauseBegan;
    std::vector<TimelineWord> m_words;
    std::vector<double> m_rms;
    std::vector<CursorMark> m_cursor;
};

/// Whether the word holds at least one letter or digit, of any script.
[[nodiscard]] bool hasLetterOrDigit(std::string_view word);

} // namespace tellwave
