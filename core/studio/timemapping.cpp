#include "studio/timemapping.h"

#include <algorithm>
#include <cmath>

namespace tellwave {

std::optional<double> sourceToEdit(std::span<const TimeSpan> segments, double t)
{
    double total = 0;
    for (const TimeSpan& segment : segments) {
        if (t < segment.start) {
            return std::nullopt;
        }
        if (t <= segment.end) {
            return total + t - segment.start;
        }
        total += segment.end - segment.start;
    }
    return std::nullopt;
}

double sourceToEditClamped(std::span<const TimeSpan> segments, double t)
{
    double total = 0;
    for (const TimeSpan& segment : segments) {
        if (t < segment.start) {
            return total;
        }
        if (t <= segment.end) {
            return total + t - segment.start;
        }
        total += segment.end - segment.start;
    }
    return total;
}

std::optional<SourceMoment> editToSource(std::span<const TimeSpan> segments, double x)
{
    if (segments.empty()) {
        return std::nullopt;
    }
    double total = 0;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const TimeSpan& segment = segments[k];
        const double length = segment.end - segment.start;
        if (x < total + length || k + 1 == segments.size()) {
            return SourceMoment{std::min(segment.end, segment.start + x - total), k};
        }
        total += length;
    }
    return std::nullopt;
}

KeptSegments::KeptSegments(std::vector<TimeSpan> segments)
    : m_segments(std::move(segments))
{
    m_before.reserve(m_segments.size());
    for (const TimeSpan& segment : m_segments) {
        m_before.push_back(m_length);
        m_length += segment.end - segment.start;
    }
}

std::size_t KeptSegments::firstEndingFrom(double t) const
{
    const auto found = std::lower_bound(m_segments.begin(), m_segments.end(), t,
                                        [](const TimeSpan& s, double v) { return s.end < v; });
    return static_cast<std::size_t>(found - m_segments.begin());
}

std::optional<double> KeptSegments::sourceToEdit(double t) const
{
    const std::size_t k = firstEndingFrom(t);
    if (k == m_segments.size() || !(t >= m_segments[k].start)) {
        return std::nullopt;
    }
    return m_before[k] + t - m_segments[k].start;
}

double KeptSegments::sourceToEditClamped(double t) const
{
    if (std::isnan(t)) {
        return m_length;
    }
    const std::size_t k = firstEndingFrom(t);
    if (k == m_segments.size()) {
        return m_length;
    }
    if (!(t >= m_segments[k].start)) {
        return m_before[k];
    }
    return m_before[k] + t - m_segments[k].start;
}

std::optional<SourceMoment> KeptSegments::editToSource(double x) const
{
    if (m_segments.empty()) {
        return std::nullopt;
    }
    // The first segment whose clip-time end lies past x, else the last.
    const auto after = std::upper_bound(m_before.begin(), m_before.end(), x);
    std::size_t k =
        after == m_before.begin() ? 0 : static_cast<std::size_t>(after - m_before.begin()) - 1;
    const double end = m_before[k] + (m_segments[k].end - m_segments[k].start);
    if (!(x < end) && k + 1 < m_segments.size()) {
        ++k;
    }
    const TimeSpan& segment = m_segments[k];
    return SourceMoment{std::min(segment.end, segment.start + x - m_before[k]), k};
}

} // namespace tellwave
