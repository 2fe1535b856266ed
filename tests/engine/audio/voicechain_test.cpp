#include "audio/biquadfilter.h"
#include "audio/dynamicscompressor.h"
#include "audio/loudness.h"
#include "audio/voicechain.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace tellwave {
namespace {

constexpr double kRate = 48000;

double dB(double linear)
{
    return 20 * std::log10(linear);
}

std::vector<float> sine(double frequency, double amplitude, std::size_t frames, double rate = kRate)
{
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate));
    }
    return out;
}

void run(AudioNode& node, std::vector<float>& samples)
{
    float* data = samples.data();
    const float* in = data;
    node.process({{&in, 1}, samples.size()}, {{&data, 1}, samples.size()});
}

// The amplitude of a steady sine from its RMS, which does not depend on where samples fall.
double amplitudeAfter(const std::vector<float>& samples, std::size_t from)
{
    double sum = 0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(2 * sum / static_cast<double>(samples.size() - from));
}

double peakAfter(const std::vector<float>& samples, std::size_t from)
{
    double peak = 0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        peak = std::max(peak, static_cast<double>(std::fabs(samples[i])));
    }
    return peak;
}

TEST(BiquadFilter, MagnitudesAtTheCookbooksLandmarks)
{
    using enum BiquadType;
    // Expected gains in dB where the cookbook's shapes are pinned: a peak at its centre gives
    // its gain, shelves give theirs at the far end, and lowpass/highpass give Q (in dB) at
    // their corner.
    const struct {
        std::string name;
        BiquadType type;
        double frequency;
        double gain;
        double q;
        double at;
        double expectedDb;
    } cases[] = {
        {"peaking centre", Peaking, 3500, 3, 0.8, 3500, 3},
        {"peaking cut", Peaking, 320, -2.5, 1, 320, -2.5},
        {"peaking far away", Peaking, 3500, 2, 0.9, 20, 0},
        {"lowshelf at DC", Lowshelf, 160, 2, 1, 1e-3, 2},
        {"lowshelf far above", Lowshelf, 160, 2, 1, 20000, 0},
        {"lowshelf midpoint", Lowshelf, 220, 3, 1, 220, 1.5},
        {"highshelf at Nyquist", Highshelf, 8000, -2, 1, 24000, -2},
        {"highshelf at DC", Highshelf, 10000, 2, 1, 1e-3, 0},
        {"highpass corner, Q in dB", Highpass, 80, 0, 0.7, 80, 0.7},
        {"highpass unset Q is 1 dB", Highpass, 100, 0, 1, 100, 1},
        {"highpass stopband", Highpass, 100, 0, 1, 10, -40.0 + 0.0},
        {"highpass passes the top", Highpass, 100, 0, 1, 24000, 0},
        {"lowpass corner", Lowpass, 12000, 0, 1, 12000, 1},
        {"lowpass passes DC", Lowpass, 12000, 0, 1, 1e-3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto k = biquadCoefficients(c.type, kRate, c.frequency, c.gain, c.q);
        const double got = dB(biquadMagnitude(k, kRate, c.at));
        // Second order: a decade below the corner is 40 dB down, give or take the Q's bump.
        EXPECT_NEAR(got, c.expectedDb, c.name == "highpass stopband" ? 0.5 : 1e-3);
    }
}

TEST(BiquadFilter, FilteringASineScalesItByTheResponse)
{
    using enum BiquadType;
    const struct {
        BiquadType type;
        double frequency;
        std::optional<double> gain;
        std::optional<double> q;
        double tone;
    } cases[] = {
        {Highpass, 90, {}, 0.7, 60},     {Lowshelf, 160, 2, {}, 100},
        {Peaking, 3500, 3, 0.8, 3000},   {Highshelf, 10000, 2, {}, 12000},
        {Lowpass, 12000, {}, {}, 15000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(biquadTypeName(c.type) + " at " + std::to_string(c.tone));
        BiquadFilter filter(kRate, c.type, c.frequency, c.gain, c.q);
        auto samples = sine(c.tone, 0.5, static_cast<std::size_t>(kRate));
        run(filter, samples);
        const double expected = 0.5 * biquadMagnitude(filter.coefficients(), kRate, c.tone);
        EXPECT_NEAR(amplitudeAfter(samples, samples.size() / 2), expected, 0.001);
    }
}

TEST(BiquadFilter, ChannelsBeyondItsStatePassThrough)
{
    std::vector<std::vector<float>> in(10, sine(5000, 0.5, 256));
    std::vector<std::vector<float>> out(10, std::vector<float>(256, 9.0F));
    std::vector<const float*> inPlanes;
    std::vector<float*> outPlanes;
    for (std::size_t c = 0; c < 10; ++c) {
        inPlanes.push_back(in[c].data());
        outPlanes.push_back(out[c].data());
    }
    BiquadFilter filter(kRate, BiquadType::Lowpass, 100);
    filter.process({inPlanes, 256}, {outPlanes, 256});
    EXPECT_LT(peakAfter(out[7], 128), 0.05) << "filtered";
    EXPECT_EQ(out[8], in[8]);
    EXPECT_EQ(out[9], in[9]);
}

TEST(DynamicsCompressor, CurveAndMakeupAsWorkedByHand)
{
    const CompressorSettings natural{-24, 2.5, 10, 0.01, 0.2};
    EXPECT_DOUBLE_EQ(compressionCurveDb(natural, -30), -30);
    EXPECT_NEAR(compressionCurveDb(natural, -19), -19.75, 1e-9); // in the knee
    EXPECT_NEAR(compressionCurveDb(natural, -6), -13.8, 1e-9);
    EXPECT_NEAR(compressionCurveDb(natural, 0), -11.4, 1e-9);
    // (1 / 10^(−11.4/20))^0.6
    EXPECT_NEAR(compressorMakeupGain(natural), 2.19786, 1e-5);
    // The limiter: a hard knee, 1.425 dB off a full-scale signal, and its own make-up.
    EXPECT_NEAR(compressionCurveDb(limiterSettings(), 0), -1.425, 1e-9);
    EXPECT_NEAR(compressorMakeupGain(limiterSettings()), 1.10344, 1e-5);
}

TEST(DynamicsCompressor, SettlesOnAStepAtTheCurvesLevelTimesMakeup)
{
    // A steady input once the envelope has settled: out = curve(|x|) × make-up, delayed 6 ms.
    const struct {
        double level;
        double expected;
    } cases[] = {
        {0.5, 0.44832},               // −6 dB: past the knee
        {0.05, 0.10989},              // −26 dB: under the threshold, only the make-up
        {0.01, 0.021979},             //
        {0.00005, 0.00005 * 2.19786}, // below 0.0001 the attenuation is 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        DynamicsCompressor compressor(kRate, {-24, 2.5, 10, 0.01, 0.2});
        std::vector<float> samples(static_cast<std::size_t>(kRate / 10), 0.0F);
        samples.resize(samples.size() + static_cast<std::size_t>(kRate / 2),
                       static_cast<float>(c.level));
        run(compressor, samples);
        const std::size_t step = static_cast<std::size_t>(kRate / 10);
        EXPECT_EQ(samples[step + 287], 0.0F) << "the sound is 6 ms late";
        EXPECT_NE(samples[step + 288], 0.0F);
        EXPECT_NEAR(samples.back(), c.expected, c.expected * 1e-3);
    }
}

TEST(DynamicsCompressor, AttacksFastAndReleasesSlowly)
{
    DynamicsCompressor compressor(kRate, {-24, 2.5, 10, 0.01, 0.2});
    const auto n = static_cast<std::size_t>(kRate);
    std::vector<float> samples(n, 0.5F);
    samples.resize(2 * n, 0.05F);
    run(compressor, samples);
    const std::size_t delay = 288;
    // 10 ms into the loud part, the gain has gone most of the way down (one time constant).
    const double loudStart = samples[delay + 480] / 0.5;
    EXPECT_LT(loudStart, 2.19786 * (1 - 0.63 * (1 - 0.40797)) + 0.01);
    // 50 ms after the level drops the gain is still on its way back (release 0.2 s).
    const double quietGain = samples[n + delay + 2400] / 0.05;
    EXPECT_LT(quietGain, 2.19786 * 0.75);
    EXPECT_NEAR(samples.back() / 0.05, 2.19786, 0.01);
}

std::vector<std::string> typesOf(const std::vector<AudioNodeDescription>& descriptions)
{
    std::vector<std::string> types;
    for (const auto& description : descriptions) {
        types.push_back(description.type);
    }
    return types;
}

TEST(VoiceChain, NodesInOrderForEachPresetAndSwitch)
{
    using Types = std::vector<std::string>;
    const struct {
        AudioSettings settings;
        bool gate;
        Types types;
    } cases[] = {
        {{"off", false, true}, true, {"gain"}},
        {{"off", true, true}, true, {"gate", "highpass", "lowpass"}},
        {{"off", true, true}, false, {"highpass", "lowpass"}},
        {{"natural", false, true},
         true,
         {"highpass", "peaking", "compressor", "gain", "compressor"}},
        {{"broadcast", true, true},
         true,
         {"gate", "highpass", "lowpass", "highpass", "lowshelf", "peaking", "peaking", "highshelf",
          "compressor", "gain", "compressor"}},
        {{"warm", true, false},
         false,
         {"highpass", "lowpass", "highpass", "lowshelf", "highshelf", "compressor", "gain",
          "compressor"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.preset + (c.settings.denoise ? " denoise" : "") +
                     (c.gate ? " gate" : ""));
        EXPECT_EQ(typesOf(voiceChainDescriptions(c.settings, c.gate)), c.types);
        EXPECT_EQ(typesOf(buildVoiceChain(AudioGraph(44100, 2), c.settings, c.gate).descriptions()),
                  c.types);
    }
}

TEST(VoiceChain, CarriesThePresetsValues)
{
    const auto descriptions = voiceChainDescriptions({"broadcast", true, true}, true);
    const std::vector<AudioNodeDescription> expected = {
        {"gate", {{"threshold", 0.012}, {"reduction", 0.18}}},
        {"highpass", {{"frequency", 100}}},
        {"lowpass", {{"frequency", 12000}}},
        {"highpass", {{"frequency", 90}, {"Q", 0.7}}},
        {"lowshelf", {{"frequency", 160}, {"gain", 2}}},
        {"peaking", {{"frequency", 320}, {"gain", -2.5}, {"Q", 1}}},
        {"peaking", {{"frequency", 3500}, {"gain", 3}, {"Q", 0.8}}},
        {"highshelf", {{"frequency", 10000}, {"gain", 2}}},
        {"compressor",
         {{"threshold", -28}, {"ratio", 4}, {"knee", 6}, {"attack", 0.005}, {"release", 0.15}}},
        {"gain", {{"gain", std::pow(10.0, 6.0 / 20)}}},
        {"compressor",
         {{"threshold", -1.5}, {"ratio", 20}, {"knee", 0}, {"attack", 0.002}, {"release", 0.08}}},
    };
    EXPECT_EQ(descriptions, expected);
    EXPECT_NEAR(voiceChainDescriptions({"natural", false, true}, false)[3].values[0].value, 1.413,
                1e-3);
    EXPECT_EQ(typesOf(voiceChainDescriptions({"no such preset", false, true}, false)),
              typesOf(voiceChainDescriptions({"natural", false, true}, false)));
}

TEST(VoiceChain, SilentInputStaysSilentAndMonoFillsStereo)
{
    AudioGraph graph(kRate, 2);
    auto chain = buildVoiceChain(graph, {"natural", true, true}, graph.loadGate());
    std::vector<float> left(1024, 1.0F);
    std::vector<float> right(1024, 1.0F);
    float* out[] = {left.data(), right.data()};
    chain.process({{}, 1024}, {out, 1024});
    EXPECT_EQ(peakAfter(left, 0), 0.0);

    const auto voice = sine(200, 0.3, 48000);
    const float* in[] = {voice.data()};
    std::vector<float> l2(voice.size());
    std::vector<float> r2(voice.size());
    float* out2[] = {l2.data(), r2.data()};
    chain.process({in, voice.size()}, {out2, voice.size()});
    EXPECT_EQ(l2, r2);
    EXPECT_GT(peakAfter(l2, 0), 0.1);
}

TEST(AudioGraph, GateLoadsOnceAndOnlyWhereProcessorsRun)
{
    AudioGraph graph(48000, 2);
    EXPECT_TRUE(graph.loadGate());
    EXPECT_TRUE(graph.loadGate());
    AudioGraph without(48000, 2, false);
    EXPECT_FALSE(without.loadGate());
    AudioGraph broken(0, 2);
    EXPECT_FALSE(broken.loadGate());
}

std::vector<float> speechLike(double seconds, double level, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 1);
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Syllables about four a second, with pauses between phrases; voiced sound near
        // 1 kHz, where the loudness meter's weighting is flat.
        const double syllable = 0.4 + 0.6 * std::fabs(std::sin(2 * std::numbers::pi * 4 * t));
        const double phrase = std::fmod(t, 3.0) < 2.2 ? 1.0 : 0.0;
        out[i] = static_cast<float>(level * syllable * phrase *
                                    (0.6 * std::sin(2 * std::numbers::pi * 900 * t) +
                                     0.3 * std::sin(2 * std::numbers::pi * 1800 * t) +
                                     0.1 * noise(random)));
    }
    return out;
}

struct Measured {
    double loudness;
    double truePeak;
};

Measured measure(const std::vector<std::vector<float>>& channels)
{
    const auto count = static_cast<unsigned>(channels.size());
    ebur128_state* state = ebur128_init(count, static_cast<unsigned long>(kRate),
                                        EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved(channels[0].size() * count);
    for (std::size_t i = 0; i < channels[0].size(); ++i) {
        for (std::size_t c = 0; c < count; ++c) {
            interleaved[i * count + c] = channels[c][i];
        }
    }
    ebur128_add_frames_float(state, interleaved.data(), channels[0].size());
    Measured m{};
    ebur128_loudness_global(state, &m.loudness);
    double peak = 0;
    for (unsigned c = 0; c < count; ++c) {
        double p = 0;
        ebur128_true_peak(state, c, &p);
        peak = std::max(peak, p);
    }
    m.truePeak = peak;
    ebur128_destroy(&state);
    return m;
}

TEST(NormaliseLoudness, BringsSpeechToItsLevelAsAMeterHearsIt)
{
    std::vector<std::vector<float>> quiet = {speechLike(20, 0.05, 1)};
    normaliseLoudness(quiet);
    const Measured m = measure(quiet);
    // The rule's RMS over the sounding samples lands within a LU or so of −16 LUFS (mono).
    EXPECT_NEAR(m.loudness, -16, 1.5);
    EXPECT_LE(m.truePeak, 0.89 * 1.1);
}

TEST(NormaliseLoudness, PeakNeverAbove089)
{
    // A loud click in quiet speech: the level can't be reached without passing the peak cap.
    std::vector<std::vector<float>> mix = {speechLike(5, 0.02, 2), speechLike(5, 0.02, 3)};
    mix[1][1000] = 0.5F;
    normaliseLoudness(mix);
    double peak = 0;
    for (const auto& channel : mix) {
        peak = std::max(peak, peakAfter(channel, 0));
    }
    EXPECT_NEAR(peak, 0.89, 1e-6);
}

TEST(NormaliseLoudness, LeavesAloneWhatItShouldNotTouch)
{
    const double target = std::pow(10.0, -16.0 / 20);
    const struct {
        std::string name;
        std::vector<float> samples;
    } cases[] = {
        {"silence", std::vector<float>(4800, 0.0F)},
        // (0.003 as a float is a hair above 0.003, so it would count.)
        {"all under 0.003", std::vector<float>(4800, -0.0029F)},
        {"within 2% of the level", std::vector<float>(4800, static_cast<float>(target * 1.015))},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> mix = {c.samples, c.samples};
        normaliseLoudness(mix);
        EXPECT_EQ(mix[0], c.samples);
        EXPECT_EQ(mix[1], c.samples);
    }
    std::vector<std::vector<float>> none;
    normaliseLoudness(none);
}

TEST(NormaliseLoudness, MeasuringInBlocksGivesTheWholeBuffersGain)
{
    const auto voice = speechLike(3, 0.1, 4);
    LoudnessFigures whole;
    const float* all = voice.data();
    whole.add({{&all, 1}, voice.size()});
    LoudnessFigures blocks;
    for (std::size_t at = 0; at < voice.size(); at += 1000) {
        const float* part = voice.data() + at;
        blocks.add({{&part, 1}, std::min<std::size_t>(1000, voice.size() - at)});
    }
    ASSERT_TRUE(loudnessGain(whole));
    EXPECT_NEAR(*loudnessGain(blocks), *loudnessGain(whole), 1e-9);
}

} // namespace
} // namespace tellwave
