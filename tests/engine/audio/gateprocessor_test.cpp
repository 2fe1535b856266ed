#include "audio/gateprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tellwave {
namespace {

constexpr double kRate = 48000;

// The gate's rule written out plainly, one sample at a time, for one channel.
std::vector<double> referenceGains(const std::vector<float>& input, double fs)
{
    const double attack = std::exp(-1 / (fs * 0.004));
    const double release = std::exp(-1 / (fs * 0.12));
    const double up = std::exp(-1 / (fs * 0.006));
    const double down = std::exp(-1 / (fs * 0.15));
    const long holdSamples = std::lround(fs * 0.18);
    double env = 0;
    double gain = 1;
    long hold = 0;
    std::vector<double> gains;
    for (const float x : input) {
        const double peak = std::fabs(x);
        const double c = peak > env ? attack : release;
        env = c * env + (1 - c) * peak;
        if (env > 0.012) {
            hold = holdSamples;
        } else if (hold > 0) {
            --hold;
        }
        const double target = hold > 0 ? 1 : 0.18;
        const double g = target > gain ? up : down;
        gain = g * gain + (1 - g) * target;
        gains.push_back(gain);
    }
    return gains;
}

// Runs the gate over a mono signal in blocks of uneven sizes; gives the gain per sample.
std::vector<double> gateGains(const std::vector<float>& input, double fs)
{
    GateProcessor gate(fs);
    std::vector<float> output(input.size());
    std::vector<double> gains;
    std::size_t at = 0;
    const std::size_t sizes[] = {128, 37, 1, 512};
    for (std::size_t k = 0; at < input.size(); ++k) {
        const std::size_t n = std::min(sizes[k % 4], input.size() - at);
        const float* in = input.data() + at;
        float* out = output.data() + at;
        gate.process({{&in, 1}, n}, {{&out, 1}, n});
        at += n;
    }
    // A unit input shows the gain itself; elsewhere the gain is output / input.
    for (std::size_t i = 0; i < input.size(); ++i) {
        gains.push_back(input[i] != 0 ? output[i] / input[i] : std::nan(""));
    }
    return gains;
}

std::vector<float> seconds(double s, float value)
{
    return std::vector<float>(static_cast<std::size_t>(s * kRate), value);
}

std::vector<float> tone(double s, double amplitude, double frequency = 220)
{
    std::vector<float> out(static_cast<std::size_t>(s * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / kRate));
    }
    return out;
}

std::vector<float> joined(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(GateProcessor, FollowsTheRuleSampleBySampleOnATableOfSignals)
{
    // A tiny offset keeps every input non-zero so that output / input shows the gain.
    const float hiss = 0.001F;
    const struct {
        std::string name;
        std::vector<float> signal;
    } cases[] = {
        {"room noise only", seconds(1.0, hiss)},
        {"steady level just above the threshold", seconds(1.0, 0.0125F)},
        {"level just below the threshold", seconds(1.0, 0.0115F)},
        {"speech-like bursts", joined({seconds(0.5, hiss), seconds(0.2, 0.3F), seconds(0.05, hiss),
                                       seconds(0.3, 0.2F), seconds(0.8, hiss)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = referenceGains(c.signal, kRate);
        const auto actual = gateGains(c.signal, kRate);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_NEAR(actual[i], expected[i], 1e-6) << "sample " << i;
            ASSERT_GE(actual[i], 0.18 - 1e-6) << "the gate never mutes";
        }
    }
}

TEST(GateProcessor, OpensWithinItsAttackHoldsAndThenClosesGently)
{
    const auto signal = joined({seconds(1.0, 0.001F), seconds(0.5, 0.3F), seconds(2.0, 0.001F)});
    const auto gains = gateGains(signal, kRate);
    const auto at = [&](double s) { return gains[static_cast<std::size_t>(s * kRate)]; };

    EXPECT_NEAR(at(0.99), 0.18, 0.01) << "closed in the room noise";
    EXPECT_GT(at(1.0 + 0.02), 0.9) << "open within 20 ms of speech";
    EXPECT_NEAR(at(1.49), 1.0, 1e-6);
    // From 0.3 the envelope needs 0.12 × ln(0.3 / 0.012) ≈ 0.39 s to fall under the
    // threshold; then 180 ms of hold.
    EXPECT_NEAR(at(1.5 + 0.55), 1.0, 1e-6) << "held open after the speech";
    EXPECT_LT(at(1.5 + 0.8), 0.7) << "closing";
    EXPECT_GT(at(1.5 + 0.8), 0.18);
    EXPECT_NEAR(at(3.49), 0.18, 0.01) << "closed again";
}

TEST(GateProcessor, SteadySignalAboveTheThresholdKeepsItOpen)
{
    const auto signal = joined({seconds(10.0, 0.0125F), seconds(1.0, 0.0001F)});
    const auto gains = gateGains(signal, kRate);
    const auto opened = std::min_element(gains.begin() + static_cast<long>(kRate),
                                         gains.begin() + static_cast<long>(10 * kRate));
    EXPECT_GT(*opened, 0.999);
    // It stops at 10 s: still fully open 180 ms later, then on its way down, never below 0.18.
    EXPECT_NEAR(gains[static_cast<std::size_t>(10.17 * kRate)], 1.0, 1e-6);
    EXPECT_LT(gains[static_cast<std::size_t>(10.6 * kRate)], 0.6);
    EXPECT_GE(*std::min_element(gains.begin(), gains.end()), 0.18 - 1e-6);
}

TEST(GateProcessor, StereoSharesOneGainAndMissingChannelsCopyTheFirst)
{
    GateProcessor gate(kRate);
    const auto left = tone(0.3, 0.2);
    const auto right = tone(0.3, 0.001, 440); // quiet alone, but gated with the left
    std::vector<float> outLeft(left.size());
    std::vector<float> outRight(left.size());
    const float* in[] = {left.data(), right.data()};
    float* out[] = {outLeft.data(), outRight.data()};
    gate.process({in, left.size()}, {out, left.size()});
    for (std::size_t i = 100; i < left.size(); i += 997) {
        if (left[i] != 0 && right[i] != 0) {
            EXPECT_NEAR(outLeft[i] / left[i], outRight[i] / right[i], 1e-5);
        }
    }

    GateProcessor mono(kRate);
    const float* one[] = {left.data()};
    mono.process({one, left.size()}, {out, left.size()});
    EXPECT_EQ(outLeft, outRight) << "the output's second channel copies input channel 0";
}

TEST(GateProcessor, BlockWithoutInputChannelsIsSilentAndTheGateLivesOn)
{
    GateProcessor gate(kRate);
    std::vector<float> outLeft(256, 1.0F);
    std::vector<float> outRight(256, 1.0F);
    float* out[] = {outLeft.data(), outRight.data()};
    gate.process({{}, 256}, {out, 256});
    EXPECT_TRUE(std::all_of(outLeft.begin(), outLeft.end(), [](float v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(outRight.begin(), outRight.end(), [](float v) { return v == 0; }));

    const auto loud = tone(0.1, 0.5);
    const float* in[] = {loud.data()};
    std::vector<float> after(loud.size());
    float* afterOut[] = {after.data()};
    gate.process({in, loud.size()}, {afterOut, loud.size()});
    EXPECT_NEAR(gate.gain(), 1.0, 1e-3);
}

TEST(GateProcessor, ReadsItsParametersOncePerBlockWithinRange)
{
    GateProcessor gate(kRate);
    gate.setThreshold(2);
    gate.setReduction(-1);
    const auto description = gate.describe();
    EXPECT_EQ(description.values[0].value, 1);
    EXPECT_EQ(description.values[1].value, 0);
    gate.setThreshold(std::nan(""));
    EXPECT_EQ(gate.describe().values[0].value, GateProcessor::kDefaultThreshold);
}

} // namespace
} // namespace tellwave
