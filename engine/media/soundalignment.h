#pragma once

#include <cstdint>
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

/// ln(1 + 40 × RMS) of each window of `sampleRate / valuesPerSecond` samples (fractional steps),
/// less the mean of all values.
[[nodiscard]] std::vector<double> soundEnvelope(std::span<const float> samples, double sampleRate,
                                                double valuesPerSecond);

/// The same envelope from samples handed over a block at a time, so that a long recording
/// need not be held whole.
class EnvelopeBuilder {
public:
    EnvelopeBuilder(double sampleRate, double valuesPerSecond);
    void add(std::span<const float> samples);
    /// The envelope of everything added, less its mean.
    [[nodiscard]] std::vector<double> finish();
    [[nodiscard]] std::int64_t samples() const { return m_samples; }

private:
    void closeWindow();

    double m_step;
    std::int64_t m_samples = 0;
    std::int64_t m_windowStart = 0;
    std::int64_t m_windowEnd;
    double m_sum = 0;
    std::vector<double> m_values;
};

/// The largest envelope rate the coarse search uses for recordings of these lengths.
[[nodiscard]] double coarseEnvelopeRate(double secondsA, double secondsB);
inline constexpr double kFineEnvelopeRate = 500;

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
/// under a second, either's level hardly moves (silence, a steady tone), or the match is not
/// convincing.
[[nodiscard]] std::optional<SoundAlignment> alignBySound(std::span<const float> a, double rateA,
                                                         std::span<const float> b, double rateB);

/// The search itself, on envelopes made already: `coarse*` at `coarseRate` values a second,
/// `fine*` at kFineEnvelopeRate.
[[nodiscard]] std::optional<SoundAlignment>
alignEnvelopes(std::span<const double> coarseA, std::span<const double> coarseB, double coarseRate,
               std::span<const double> fineA, std::span<const double> fineB);

} // namespace tellwave
