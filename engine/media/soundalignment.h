#pragma once

#include <optional>
#include <span>
#include <vector>

namespace tellwave {

/// Where recording B stands against recording A: moment t of A is moment t + offset of B.
struct SoundAlignment {
    double offset = 0;     ///< seconds, to the thousandth
    double confidence = 0; ///< the match's score, to the hundredth
    bool operator==(const SoundAlignment&) const = default;
};

/// ln(1 + 40 × RMS) of each window of `sampleRate / rate` samples (fractional steps), less
/// the mean of all values.
[[nodiscard]] std::vector<double> soundEnvelope(std::span<const float> samples, double sampleRate,
                                                double rate);

struct EnvelopeMatch {
    long lag = 0;
    double score = 0;
    double runnerUp = 0; ///< best score more than the exclusion away from `lag`, at least 0
};

/// Normalised correlation of b against a at each lag from `lo` to `hi` with at least
/// `minOverlap` values in common; nothing when no lag qualifies. Sums of squares come from
/// running totals, so each lag costs one pass of products.
[[nodiscard]] std::optional<EnvelopeMatch> correlateEnvelopes(std::span<const double> a,
                                                              std::span<const double> b, long lo,
                                                              long hi, long minOverlap,
                                                              long exclusion);

/// Lines up two recordings of the same moment by their sound: a coarse search over every lag
/// on short envelopes, then a fine one at 2 ms around the best. Nothing when either lasts
/// under a second or the match is not convincing.
[[nodiscard]] std::optional<SoundAlignment> alignBySound(std::span<const float> a, double rateA,
                                                         std::span<const float> b, double rateB);

} // namespace tellwave
