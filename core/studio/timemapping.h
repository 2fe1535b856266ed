#pragma once

#include "studio/studiorecords.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// Moments of a take against moments of its clip once cuts are taken out. A clip's time runs
// through its kept segments one after the other.

namespace tellwave {

/// The clip time of take time `t`, or nothing when `t` lies in a cut or past the last segment.
[[nodiscard]] std::optional<double> sourceToEdit(std::span<const TimeSpan> segments, double t);
/// As `sourceToEdit`, but a moment in a cut maps to where the cut was, and one past the end to
/// the clip's length; for showing take-time things (words, layout blocks) on the clip.
[[nodiscard]] double sourceToEditClamped(std::span<const TimeSpan> segments, double t);

/// A moment of the take and the kept segment it is in.
struct SourceMoment {
    double time = 0;
    std::size_t segment = 0;

    bool operator==(const SourceMoment&) const = default;
};

/// The take time of clip time `x`; past the end, the end of the last segment. Nothing without
/// segments.
[[nodiscard]] std::optional<SourceMoment> editToSource(std::span<const TimeSpan> segments,
                                                       double x);

/// Kept segments (in order, apart, as `keepSegments` makes them) with the clip time at which
/// each starts, so that each mapping is a binary search; the same answers as the functions
/// above.
class KeptSegments {
public:
    KeptSegments() = default;
    explicit KeptSegments(std::vector<TimeSpan> segments);

    [[nodiscard]] const std::vector<TimeSpan>& segments() const { return m_segments; }
    /// Total kept seconds.
    [[nodiscard]] double length() const { return m_length; }

    [[nodiscard]] std::optional<double> sourceToEdit(double t) const;
    [[nodiscard]] double sourceToEditClamped(double t) const;
    [[nodiscard]] std::optional<SourceMoment> editToSource(double x) const;

    bool operator==(const KeptSegments&) const = default;

private:
    // The first segment whose end is at or after `t`.
    [[nodiscard]] std::size_t firstEndingFrom(double t) const;

    std::vector<TimeSpan> m_segments;
    std::vector<double> m_before; ///< clip time at each segment's start
    double m_length = 0;
};

} // namespace tellwave
