#include "media/soundalignment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace tellwave {

namespace {

// Speech and room sound spread their envelopes by tenths; a steady tone by thousandths.
constexpr double kFlatEnvelope = 0.01;

// Halves round up, as the rules are written.
long roundHalfUp(double value)
{
    return static_cast<long>(std::floor(value + 0.5));
}

double roundTo(double value, double perUnit)
{
    return std::floor(value * perUnit + 0.5) / perUnit;
}

// Prefix sums of squares: total over [from, to) is p[to] − p[from].
std::vector<double> squaresSoFar(std::span<const double> values)
{
    std::vector<double> sums(values.size() + 1, 0.0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        sums[i + 1] = sums[i] + values[i] * values[i];
    }
    return sums;
}

// The envelope values' root mean square about their mean (the mean is 0 already).
double spread(std::span<const double> envelope)
{
    if (envelope.empty()) {
        return 0;
    }
    double sum = 0;
    for (const double value : envelope) {
        sum += value * value;
    }
    return std::sqrt(sum / static_cast<double>(envelope.size()));
}

double dot(const double* a, const double* b, std::size_t n)
{
    // Eight running sums in lanes: the compiler keeps them in vector registers.
    constexpr std::size_t kLanes = 8;
    std::array<double, kLanes> sums{};
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (std::size_t k = 0; k < kLanes; ++k) {
            sums[k] += a[i + k] * b[i + k];
        }
    }
    double total = 0;
    for (; i < n; ++i) {
        total += a[i] * b[i];
    }
    for (const double sum : sums) {
        total += sum;
    }
    return total;
}

} // namespace

EnvelopeBuilder::EnvelopeBuilder(double sampleRate, double valuesPerSecond)
    : m_step(sampleRate / valuesPerSecond)
    , m_windowEnd(static_cast<std::int64_t>(std::floor(m_step)))
{}

void EnvelopeBuilder::closeWindow()
{
    const std::int64_t count = m_windowEnd - m_windowStart;
    m_values.push_back(
        std::log1p(40 * (count > 0 ? std::sqrt(m_sum / static_cast<double>(count)) : 0)));
    m_sum = 0;
    m_windowStart = m_windowEnd;
    m_windowEnd =
        static_cast<std::int64_t>(std::floor(static_cast<double>(m_values.size() + 1) * m_step));
}

void EnvelopeBuilder::add(std::span<const float> samples)
{
    std::size_t at = 0;
    while (at < samples.size()) {
        while (m_windowEnd <= m_samples) {
            closeWindow();
        }
        // The rest of this window in one run, with several sums so the adds overlap.
        const auto run =
            std::min(static_cast<std::size_t>(m_windowEnd - m_samples), samples.size() - at);
        std::array<double, 4> sums{};
        const float* x = samples.data() + at;
        std::size_t i = 0;
        for (; i + 4 <= run; i += 4) {
            for (std::size_t k = 0; k < 4; ++k) {
                sums[k] += static_cast<double>(x[i + k]) * x[i + k];
            }
        }
        for (; i < run; ++i) {
            sums[0] += static_cast<double>(x[i]) * x[i];
        }
        m_sum += (sums[0] + sums[1]) + (sums[2] + sums[3]);
        m_samples += static_cast<std::int64_t>(run);
        at += run;
    }
}

std::vector<double> EnvelopeBuilder::finish()
{
    // Only whole steps count; each of those windows ends within the samples.
    const auto whole =
        static_cast<std::size_t>(std::floor(static_cast<double>(m_samples) / m_step));
    while (m_values.size() < whole) {
        closeWindow();
    }
    m_values.resize(whole);
    std::vector<double> values = std::move(m_values);
    m_values.clear();
    if (!values.empty()) {
        const double mean =
            std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
        for (double& value : values) {
            value -= mean;
        }
    }
    return values;
}

std::vector<double> soundEnvelope(std::span<const float> samples, double sampleRate,
                                  double valuesPerSecond)
{
    EnvelopeBuilder builder(sampleRate, valuesPerSecond);
    builder.add(samples);
    return builder.finish();
}

double coarseEnvelopeRate(double secondsA, double secondsB)
{
    return std::clamp(std::floor(24000 / std::max(secondsA, secondsB)), 8.0, 50.0);
}

std::optional<EnvelopeMatch> correlateEnvelopes(std::span<const double> a,
                                                std::span<const double> b, long lo, long hi,
                                                long minOverlap, long exclusion)
{
    const auto na = static_cast<long>(a.size());
    const auto nb = static_cast<long>(b.size());
    const std::vector<double> sa = squaresSoFar(a);
    const std::vector<double> sb = squaresSoFar(b);
    std::vector<double> scores;
    scores.reserve(static_cast<std::size_t>(std::max(hi - lo + 1, 0L)));
    std::optional<EnvelopeMatch> best;
    for (long lag = lo; lag <= hi; ++lag) {
        const long from = std::max(0L, -lag);
        const long to = std::min(na, nb - lag);
        double score = 0;
        const bool scored = to - from >= std::max(minOverlap, 1L);
        if (scored) {
            const double energy = (sa[to] - sa[from]) * (sb[to + lag] - sb[from + lag]);
            const double root = energy > 0 ? std::sqrt(energy) : 0;
            if (root > 1e-9) {
                score = dot(a.data() + from, b.data() + from + lag,
                            static_cast<std::size_t>(to - from)) /
                        root;
            }
            if (!best || score > best->score) {
                best = EnvelopeMatch{lag, score, 0};
            }
        }
        scores.push_back(scored ? score : -HUGE_VAL);
    }
    if (!best) {
        return std::nullopt;
    }
    double runnerUp = 0;
    for (long lag = lo; lag <= hi; ++lag) {
        if (std::labs(lag - best->lag) > exclusion) {
            runnerUp = std::max(runnerUp, scores[static_cast<std::size_t>(lag - lo)]);
        }
    }
    best->runnerUp = runnerUp;
    return best;
}

std::optional<SoundAlignment> alignBySound(std::span<const float> a, double rateA,
                                           std::span<const float> b, double rateB)
{
    if (!(rateA > 0) || !(rateB > 0)) {
        return std::nullopt;
    }
    const double da = static_cast<double>(a.size()) / rateA;
    const double db = static_cast<double>(b.size()) / rateB;
    if (da < 1 || db < 1) {
        return std::nullopt;
    }
    const double h = coarseEnvelopeRate(da, db);
    return alignEnvelopes(soundEnvelope(a, rateA, h), soundEnvelope(b, rateB, h), h,
                          soundEnvelope(a, rateA, kFineEnvelopeRate),
                          soundEnvelope(b, rateB, kFineEnvelopeRate));
}

std::optional<SoundAlignment> alignEnvelopes(std::span<const double> coarseA,
                                             std::span<const double> coarseB, double coarseRate,
                                             std::span<const double> fineA,
                                             std::span<const double> fineB)
{
    const std::span<const double> ea = coarseA;
    const std::span<const double> eb = coarseB;
    const double h = coarseRate;
    // A recording whose level barely moves (silence, a steady hum) has nothing to match: its
    // envelope is rounding noise, which the normalised score would blow up into a match.
    if (spread(ea) < kFlatEnvelope || spread(eb) < kFlatEnvelope) {
        return std::nullopt;
    }
    const auto la = static_cast<long>(ea.size());
    const auto lb = static_cast<long>(eb.size());
    const long v = roundHalfUp(std::max(1.5 * h, 0.2 * static_cast<double>(std::min(la, lb))));
    const auto coarse = correlateEnvelopes(ea, eb, -(la - v), lb - v, v, static_cast<long>(h));
    if (!coarse || coarse->score < 0.35 || coarse->score - coarse->runnerUp < 0.05) {
        return std::nullopt;
    }
    const long j = roundHalfUp(static_cast<double>(coarse->lag) / h * kFineEnvelopeRate);
    const auto w = static_cast<long>(std::ceil(1.5 / h * kFineEnvelopeRate));
    const auto fine =
        correlateEnvelopes(fineA, fineB, j - w, j + w, static_cast<long>(kFineEnvelopeRate), 4 * w);
    const double lag = fine ? static_cast<double>(fine->lag) / kFineEnvelopeRate
                            : static_cast<double>(coarse->lag) / h;
    return SoundAlignment{roundTo(lag, 1000), roundTo(coarse->score, 100)};
}

} // namespace tellwave
