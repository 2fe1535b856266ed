#include "speech/microphoneprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace tellwave {
namespace {

// A voice-like sound: syllables of 250 ms with 150 ms pauses, each a buzz whose pitch glides
// (as a voice's does, which sets it apart from a steady hum) under a smooth rise and fall.
std::vector<float> bursts(int rate, double seconds, float level)
{
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    double phase = 0;
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        const double within = std::fmod(t, 0.4);
        if (within >= 0.25) {
            continue;
        }
        const int syllable = static_cast<int>(t / 0.4);
        const double pitch = 110 + 15 * (syllable % 5) + 120 * within;
        phase += 2 * std::numbers::pi * pitch / rate;
        double buzz = 0;
        for (int h = 1; h <= 12; ++h) {
            buzz += std::sin(h * phase) / h;
        }
        const double envelope = std::sin(std::numbers::pi * within / 0.25);
        out[n] = static_cast<float>(level * envelope * buzz / 2);
    }
    return out;
}

std::vector<float> whiteNoise(std::size_t count, float level, unsigned seed = 5)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0, level);
    std::vector<float> out(count);
    std::generate(out.begin(), out.end(), [&] { return normal(random); });
    return out;
}

// Root mean square in dB below full scale, over samples whose time modulo 0.4 s lies in
// [from, to) (the bursts' on or off part), in the last `seconds` only.
double levelDb(const std::vector<float>& samples, int rate, double seconds, double from = 0,
               double to = 0.4)
{
    double sum = 0;
    std::size_t count = 0;
    const auto first = samples.size() - static_cast<std::size_t>(rate * seconds);
    for (std::size_t n = first; n < samples.size(); ++n) {
        const double phase = std::fmod(static_cast<double>(n) / rate, 0.4);
        if (phase >= from && phase < to) {
            sum += static_cast<double>(samples[n]) * samples[n];
            ++count;
        }
    }
    return 10 *
           std::log10(std::max(sum / static_cast<double>(std::max<std::size_t>(count, 1)), 1e-20));
}

// Feeds `samples` in blocks cycling through `blocks`, as a capture device would.
std::vector<float> processed(MicrophoneProcessor& processor, std::vector<float> samples, int rate,
                             const std::vector<std::size_t>& blocks)
{
    std::size_t at = 0;
    for (std::size_t b = 0; at < samples.size(); ++b) {
        const std::size_t length = std::min(blocks[b % blocks.size()], samples.size() - at);
        processor.process(std::span(samples).subspan(at, length), rate);
        at += length;
    }
    return samples;
}

TEST(MicrophoneProcessor, AnyBlockSizeGivesTheSameSamplesAsWholeFrames)
{
    struct Case {
        int rate;
        std::vector<std::size_t> blocks;
    };
    const Case cases[] = {
        {16000, {1}},        {16000, {7, 333}}, {16000, {1024}},
        {16000, {4801, 13}}, {48000, {480}},    {48000, {441, 1000, 1}},
        {48000, {4096}},     {44100, {512}},    {22050, {100, 999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, first block " << c.blocks.front());
        std::vector<float> input = bursts(c.rate, 1.5, 0.1F);
        const std::vector<float> noise = whiteNoise(input.size(), 0.01F);
        std::transform(input.begin(), input.end(), noise.begin(), input.begin(), std::plus<>());
        MicrophoneProcessor framed;
        MicrophoneProcessor blocked;
        const auto frame = static_cast<std::size_t>(c.rate / 100);
        const std::vector<float> expected = processed(framed, input, c.rate, {frame});
        const std::vector<float> got = processed(blocked, input, c.rate, c.blocks);
        ASSERT_TRUE(blocked.active());
        ASSERT_EQ(got.size(), input.size());
        EXPECT_EQ(got, expected);
        EXPECT_NE(got, input);
    }
}

TEST(MicrophoneProcessor, PassesSamplesThroughWhenOffOrWhenTheRateCannotBeProcessed)
{
    const std::vector<float> input = bursts(48000, 0.5, 0.3F);
    MicrophoneProcessor off(false);
    EXPECT_EQ(processed(off, input, 48000, {333}), input);

    MicrophoneProcessor odd;
    EXPECT_EQ(processed(odd, input, 0, {333}), input);
    EXPECT_FALSE(odd.active());
    // A rate it can take afterwards is processed again.
    EXPECT_NE(processed(odd, input, 48000, {333}), input);
    EXPECT_TRUE(odd.active());

    // Turned off while running, it passes the very next block untouched.
    MicrophoneProcessor switched;
    (void)processed(switched, input, 16000, {160});
    switched.setEnabled(false);
    EXPECT_EQ(processed(switched, input, 16000, {160}), input);
}

TEST(MicrophoneProcessor, KeepsSilenceQuiet)
{
    for (const int rate : {16000, 48000}) {
        SCOPED_TRACE(rate);
        MicrophoneProcessor processor;
        const std::vector<float> out =
            processed(processor, std::vector<float>(static_cast<std::size_t>(rate) * 3, 0.0F), rate,
                      {static_cast<std::size_t>(rate / 50 + 3)});
        EXPECT_LT(*std::max_element(out.begin(), out.end()), 1e-3F);
        EXPECT_GT(*std::min_element(out.begin(), out.end()), -1e-3F);
    }
}

TEST(MicrophoneProcessor, RaisesAQuietVoiceWithinTwoSeconds)
{
    for (const int rate : {16000, 48000}) {
        SCOPED_TRACE(rate);
        MicrophoneProcessor processor;
        const std::vector<float> input = bursts(rate, 2.0, 0.01F);
        const std::vector<float> out =
            processed(processor, input, rate, {static_cast<std::size_t>(rate / 100)});
        // In the last second, the bursts are louder by at least this many dB.
        // About −50 dBFS in; in the second second the syllables are at least 10 dB louder.
        EXPECT_GT(levelDb(out, rate, 1.0, 0.05, 0.25) - levelDb(input, rate, 1.0, 0.05, 0.25), 10);
    }
}

TEST(MicrophoneProcessor, LowersSteadyNoiseBetweenBursts)
{
    for (const int rate : {16000, 48000}) {
        SCOPED_TRACE(rate);
        MicrophoneProcessor processor;
        std::vector<float> input = bursts(rate, 4.0, 0.1F);
        const std::vector<float> noise = whiteNoise(input.size(), 0.01F);
        std::transform(input.begin(), input.end(), noise.begin(), input.begin(), std::plus<>());
        const std::vector<float> out =
            processed(processor, input, rate, {static_cast<std::size_t>(rate / 100)});
        // Between the syllables the noise drops by at least 8 dB against the syllables' level,
        // whatever the gain did to both.
        const auto gap = [&](const std::vector<float>& s) {
            return levelDb(s, rate, 2.0, 0.05, 0.25) - levelDb(s, rate, 2.0, 0.3, 0.39);
        };
        EXPECT_GT(gap(out) - gap(input), 8);
    }
}

TEST(MicrophoneProcessor, SwitchIsReadFromItsText)
{
    struct Case {
        const char* text;
        bool wanted;
    };
    const Case cases[] = {{nullptr, true}, {"", true},   {"on", true},     {"1", true},
                          {"off", false},  {"0", false}, {"false", false}, {"no", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        EXPECT_EQ(microphoneProcessingWanted(c.text), c.wanted);
    }
}

} // namespace
} // namespace tellwave
