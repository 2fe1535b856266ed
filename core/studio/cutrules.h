#pragma once

#include "studio/studiorecords.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Fillers, long pauses and restarted lines found from a take's timeline, and how cuts become
// the kept parts of a take. Times are seconds of the take.

namespace tellwave {

namespace cutkind {
inline constexpr const char* kFiller = "filler";
inline constexpr const char* kPause = "pause";
inline constexpr const char* kRetake = "retake";
inline constexpr const char* kManual = "manual";
} // namespace cutkind

/// A stretch of a take to leave out. `label` is the filler word, "2.0s pause", "restarted line"
/// or "cut".
struct Cut {
    double start = 0;
    double end = 0;
    std::string kind;
    std::string label;

    bool operator==(const Cut&) const = default;
};

/// The heard word lower-cased with everything but a to z and the apostrophe removed.
[[nodiscard]] std::string fillerForm(std::string_view heard);
/// Whether a compared form is one of the filler words ("um", "uh", "hmm"…).
[[nodiscard]] bool isFillerWord(std::string_view form);

[[nodiscard]] std::vector<Cut> findFillers(std::span<const TimelineWord> words, double duration);
/// The level below which the microphone counts as silent, from the take's own levels.
[[nodiscard]] double pauseThreshold(std::span<const double> levels);
/// Long pauses shortened to 0.35 s of silence, leading and trailing silence trimmed to 0.35 s.
[[nodiscard]] std::vector<Cut> findPauses(std::span<const double> levels, double step,
                                          double duration);
/// The first attempt of every line the reader went back to, up to the words of the new attempt.
[[nodiscard]] std::vector<Cut> findRetakes(std::span<const CursorMark> cursor,
                                           std::span<const TimelineWord> words);
/// Sorted by start; cuts that touch or nearly touch (0.02 s) become one, keeping the first's
/// kind and label.
[[nodiscard]] std::vector<Cut> mergeCuts(std::vector<Cut> cuts);
/// The parts of the take that stay, in order; cuts whose end is not after their start count
/// for nothing.
[[nodiscard]] std::vector<TimeSpan> keepSegments(double duration, std::vector<Cut> cuts);
/// The name by which a switched-off automatic cut is remembered: "pause@12.35".
[[nodiscard]] std::string cutKey(const Cut& cut);

/// Every cut found in a take, by kind, each list in order.
struct DetectedCuts {
    std::vector<Cut> fillers;
    std::vector<Cut> pauses;
    std::vector<Cut> retakes;

    bool operator==(const DetectedCuts&) const = default;
};

/// Times that are not finite are left out, so a damaged record finds what it can.
[[nodiscard]] DetectedCuts detectCuts(const Take& take);

/// `value` with exactly `decimals` decimals, ties away from zero, as the stored keys were made.
[[nodiscard]] std::string fixedDecimals(double value, int decimals);

} // namespace tellwave
