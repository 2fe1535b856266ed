#pragma once

#include <cstdint>
#include <deque>

namespace tellwave {

/// The speaker's reading pace from the cursor's forward progress over the last 20 seconds, for
/// the prompter to carry on at when speech fails.
class PaceEstimator {
public:
    static constexpr int min = 90;
    static constexpr int max = 220;
    static constexpr std::int64_t window = 20000;
    static constexpr std::int64_t minimumSpan = 4000;

    struct Sample {
        std::int64_t t = 0;    ///< milliseconds
        std::int64_t word = 0; ///< words before the cursor at `t`

        bool operator==(const Sample&) const = default;
    };

    /// `fallbackWpm` is returned until there are 4 seconds of progress to measure.
    explicit PaceEstimator(int fallbackWpm);

    /// `word` words were before the cursor at `t`. Ignored unless it is beyond the last sample.
    void record(std::int64_t word, std::int64_t t);
    void reset();
    /// Words per minute, whole, within `min` … `max` (or the fallback).
    [[nodiscard]] int wpm() const;

    [[nodiscard]] const std::deque<Sample>& samples() const { return m_samples; }
    [[nodiscard]] int fallbackWpm() const { return m_fallbackWpm; }

private:
    int m_fallbackWpm = 0;
    std::deque<Sample> m_samples;
};

} // namespace tellwave
