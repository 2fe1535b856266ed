/*
 * Estimates words per minute from the first and last recorded cursor samples, which are kept
 * within the 20-second window.
 */
#include "speech/paceestimator.h"

#include <algorithm>
#include <cmath>

namespace tellwave {

PaceEstimator::PaceEstimator(int fallbackWpm)
    : m_fallbackWpm(fallbackWpm)
{}

void PaceEstimator::record(std::int64_t word, std::int64_t t)
{
    if (!m_samples.empty() && word <= m_samples.back().word) {
        return;
    }
    m_samples.push_back({t, word});
    // At least two samples always stay, so after a long pause there is still an old start to
    // measure from.
    while (m_samples.size() > 2 && t - m_samples.front().t > window) {
        m_samples.pop_front();
    }
}

void PaceEstimator::reset()
{
    m_samples.clear();
}

int PaceEstimator::wpm() const
{
    if (m_samples.size() < 2) {
        return m_fallbackWpm;
    }
    const std::int64_t span = m_samples.back().t - m_samples.front().t;
    if (span < minimumSpan) {
        return m_fallbackWpm;
    }
    const double rate = static_cast<double>(m_samples.back().word - m_samples.front().word) /
                        static_cast<double>(span) * 60000.0;
    // Rounds halves up after clamping; for example, 45 words over 20 000 ms is 135 wpm.
    return static_cast<int>(std::floor(std::clamp(rate, double(min), double(max)) + 0.5));
}

} // namespace tellwave
