#include "media/soundalignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace tellwave {
namespace {

constexpr double kRate = 16000;

// Something like a voice: bursts of noisy tone with a random rhythm, so that it matches
// itself at one lag only.
std::vector<float> reading(double seconds, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> length(0.08, 0.35);
    std::uniform_real_distribution<double> level(0.05, 0.5);
    std::normal_distribution<double> noise(0, 1);
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
    std::size_t at = 0;
    bool voiced = true;
    while (at < out.size()) {
        const auto n = static_cast<std::size_t>(length(random) * kRate);
        const double amplitude = voiced ? level(random) : 0.005;
        for (std::size_t i = at; i < std::min(out.size(), at + n); ++i) {
            out[i] =
                static_cast<float>(amplitude * (std::sin(2 * std::numbers::pi * 210 * i / kRate) +
                                                0.3 * noise(random)));
        }
        at += n;
        voiced = !voiced;
    }
    return out;
}

std::vector<float> delayedWithNoise(const std::vector<float>& clip, double delay, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 0.01);
    std::vector<float> out(static_cast<std::size_t>(delay * kRate), 0.0F);
    out.insert(out.end(), clip.begin(), clip.end());
    for (float& sample : out) {
        sample += static_cast<float>(noise(random));
    }
    return out;
}

TEST(AlignBySound, FindsAKnownDelayInNoise)
{
    const auto take = reading(20, 1);
    const struct {
        double delay;
    } cases[] = {{0.8}, {2.5}, {0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        const auto other = delayedWithNoise(take, c.delay, 7);
        const auto found = alignBySound(take, kRate, other, kRate);
        ASSERT_TRUE(found);
        EXPECT_NEAR(found->offset, c.delay, 0.0021);
        EXPECT_GT(found->confidence, 0.9);
    }
    // The other way round: the take started 0.8 s after the other camera's recording.
    const auto found = alignBySound(delayedWithNoise(take, 0.8, 3), kRate, take, kRate);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->offset, -0.8, 0.0021);
}

TEST(AlignBySound, WorksAcrossSampleRates)
{
    const auto take = reading(12, 2);
    // The other recording at half the rate: every second sample.
    const auto delayed = delayedWithNoise(take, 1.2, 9);
    std::vector<float> halved;
    for (std::size_t i = 0; i < delayed.size(); i += 2) {
        halved.push_back(delayed[i]);
    }
    const auto found = alignBySound(take, kRate, halved, kRate / 2);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->offset, 1.2, 0.0041);
}

TEST(AlignBySound, GivesNothingForUnrelatedOrShortSound)
{
    EXPECT_FALSE(alignBySound(reading(20, 1), kRate, reading(20, 2), kRate));
    const auto take = reading(5, 3);
    const std::vector<float> short_(take.begin(), take.begin() + static_cast<long>(0.9 * kRate));
    EXPECT_FALSE(alignBySound(take, kRate, short_, kRate));
    EXPECT_FALSE(alignBySound(short_, kRate, take, kRate));
    EXPECT_FALSE(alignBySound({}, kRate, take, kRate));
    EXPECT_FALSE(alignBySound(take, 0, take, kRate));
    // A steady tone's envelope is only rounding ripple, which must not pass for a match.
    std::vector<float> tone(static_cast<std::size_t>(12 * kRate));
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 517.3 * i / kRate));
    }
    EXPECT_FALSE(alignBySound(reading(12, 8), kRate, tone, kRate));
    EXPECT_FALSE(alignBySound(tone, kRate, tone, kRate));
    EXPECT_FALSE(alignBySound(std::vector<float>(tone.size(), 0.0F), kRate, take, kRate));
}

TEST(CorrelateEnvelopes, RunningSumsAgreeWithAPlainRescan)
{
    std::mt19937 random(5);
    std::normal_distribution<double> value(0, 1);
    std::vector<double> a(300);
    std::vector<double> b(410);
    for (double& x : a) {
        x = value(random);
    }
    for (double& x : b) {
        x = value(random);
    }
    b[200] = 0; // not needed, but a zero must not upset the sums
    const long lo = -250;
    const long hi = 350;
    const long minOverlap = 40;
    double bestScore = -HUGE_VAL;
    long bestLag = 0;
    std::vector<std::pair<long, double>> scored;
    for (long lag = lo; lag <= hi; ++lag) {
        const long from = std::max(0L, -lag);
        const long to =
            std::min<long>(static_cast<long>(a.size()), static_cast<long>(b.size()) - lag);
        if (to - from < minOverlap) {
            continue;
        }
        double ab = 0;
        double aa = 0;
        double bb = 0;
        for (long i = from; i < to; ++i) {
            ab += a[i] * b[i + lag];
            aa += a[i] * a[i];
            bb += b[i + lag] * b[i + lag];
        }
        const double score = std::sqrt(aa * bb) > 1e-9 ? ab / std::sqrt(aa * bb) : 0;
        scored.emplace_back(lag, score);
        if (score > bestScore) {
            bestScore = score;
            bestLag = lag;
        }
    }
    double runnerUp = 0;
    for (const auto& [lag, score] : scored) {
        if (std::labs(lag - bestLag) > 10) {
            runnerUp = std::max(runnerUp, score);
        }
    }
    const auto match = correlateEnvelopes(a, b, lo, hi, minOverlap, 10);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->lag, bestLag);
    EXPECT_NEAR(match->score, bestScore, 1e-9);
    EXPECT_NEAR(match->runnerUp, runnerUp, 1e-9);
    EXPECT_FALSE(correlateEnvelopes(a, b, lo, hi, 1000, 10)) << "no lag overlaps enough";
}

TEST(SoundEnvelope, WindowsOfFractionalStepLessTheirMean)
{
    // 10 samples at a rate of 3 per 10: steps of 3.33 → windows [0,3) [3,6) [6,10).
    const std::vector<float> x = {1, 1, 1, 0, 0, 0, 2, 2, 2, 2};
    const auto envelope = soundEnvelope(x, 10, 3);
    ASSERT_EQ(envelope.size(), 3U);
    const double v[] = {std::log1p(40.0), 0, std::log1p(80.0)};
    const double mean = (v[0] + v[1] + v[2]) / 3;
    for (int m = 0; m < 3; ++m) {
        EXPECT_NEAR(envelope[m], v[m] - mean, 1e-12);
    }
}

TEST(SoundEnvelope, BuiltBlockByBlockIsTheSame)
{
    const auto voice = reading(3, 4);
    std::mt19937 random(6);
    std::uniform_int_distribution<std::size_t> size(0, 5000);
    // 16000 / 9 is a fractional step; 32 is the fine one.
    for (const double rate : {9.0, 50.0, 500.0}) {
        SCOPED_TRACE(rate);
        EnvelopeBuilder builder(kRate, rate);
        for (std::size_t at = 0; at < voice.size();) {
            const std::size_t n = std::min(size(random), voice.size() - at);
            builder.add({voice.data() + at, n});
            at += n;
        }
        EXPECT_EQ(builder.samples(), static_cast<std::int64_t>(voice.size()));
        const auto whole = soundEnvelope(voice, kRate, rate);
        const auto streamed = builder.finish();
        ASSERT_EQ(streamed.size(), static_cast<std::size_t>(std::floor(3 * rate)));
        for (std::size_t m = 0; m < whole.size(); ++m) {
            EXPECT_NEAR(streamed[m], whole[m], 1e-9);
        }
    }
}

} // namespace
} // namespace tellwave
