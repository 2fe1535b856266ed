// Voice clean-up, decoding and lining up by sound: the voice chain over an hour of 48 kHz mono
// (as a multiple of real time, and the gate's allocations), the loudness a meter hears after
// the chain and the normaliser, alignBySound on two 10- and 60-minute tracks at 16 kHz, and
// decodeAudio of a 10-minute AAC recording, and addAngleFromFile of a 10-minute camera file.
#include "allocationcounter.h"
#include "audio/gateprocessor.h"
#include "audio/loudness.h"
#include "audio/voicechain.h"
#include "media/audiodecoder.h"
#include "media/soundalignment.h"
#include "studio/angleoperations.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tellwave;

constexpr double kVoiceRate = 48000;
constexpr double kHour = 3600;
constexpr std::size_t kBlock = 4096;

// Bursts of voiced sound with pauses, at a reading's pace.
std::vector<float> reading(double seconds, double rate, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> length(0.08, 0.35);
    std::uniform_real_distribution<double> level(0.03, 0.4);
    std::normal_distribution<double> noise(0, 1);
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    std::size_t at = 0;
    bool voiced = true;
    while (at < out.size()) {
        const auto n = static_cast<std::size_t>(length(random) * rate);
        const double amplitude = voiced ? level(random) : 0.004;
        for (std::size_t i = at; i < std::min(out.size(), at + n); ++i) {
            const double t = static_cast<double>(i) / rate;
            out[i] = static_cast<float>(
                amplitude * (0.7 * std::sin(2 * std::numbers::pi * 180 * t) +
                             0.2 * std::sin(2 * std::numbers::pi * 900 * t) + 0.1 * noise(random)));
        }
        at += n;
        voiced = !voiced;
    }
    return out;
}

const std::vector<float>& tenSecondsOfVoice()
{
    static const std::vector<float> voice = reading(10, kVoiceRate, 1);
    return voice;
}

// An hour through the node, a block at a time, cycling over ten seconds of voice; gives the
// allocations made while processing.
std::int64_t runAnHour(AudioNode& node)
{
    const auto& voice = tenSecondsOfVoice();
    std::vector<float> block(kBlock);
    float* out = block.data();
    const std::int64_t before = bench::allocationCount();
    const auto total = static_cast<std::size_t>(kHour * kVoiceRate);
    std::size_t at = 0;
    for (std::size_t done = 0; done < total; done += kBlock) {
        if (at + kBlock > voice.size()) {
            at = 0;
        }
        const float* in = voice.data() + at;
        node.process({{&in, 1}, kBlock}, {{&out, 1}, kBlock});
        at += kBlock;
    }
    benchmark::DoNotOptimize(block.data());
    return bench::allocationCount() - before;
}

class ChainNode final : public AudioNode {
public:
    explicit ChainNode(VoiceChain chain)
        : m_chain(std::move(chain))
    {}
    void process(ConstAudioBus input, AudioBus output) override { m_chain.process(input, output); }
    [[nodiscard]] AudioNodeDescription describe() const override { return {}; }

private:
    VoiceChain m_chain;
};

void voiceChain(benchmark::State& state, AudioSettings settings)
{
    AudioGraph graph(kVoiceRate, 1);
    const bool gate = graph.loadGate();
    std::int64_t allocations = 0;
    for (auto _ : state) {
        ChainNode chain(buildVoiceChain(graph, settings, gate));
        allocations += runAnHour(chain);
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["x_realtime"] = benchmark::Counter(
        kHour * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(voiceChain, broadcast_denoise, AudioSettings{"broadcast", true, true})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(voiceChain, natural, AudioSettings{"natural", false, true})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void gateAlone(benchmark::State& state)
{
    std::int64_t allocations = 0;
    for (auto _ : state) {
        GateProcessor gate(kVoiceRate);
        allocations += runAnHour(gate);
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["x_realtime"] = benchmark::Counter(
        kHour * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(gateAlone)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A minute of voice at three levels through "broadcast" and the normaliser, measured as a
// loudness meter hears it (integrated LUFS and true peak, mono).
void loudnessAfterChain(benchmark::State& state)
{
    const double level = static_cast<double>(state.range(0)) / 100;
    std::vector<float> voice = reading(60, kVoiceRate, 2);
    for (float& sample : voice) {
        sample = static_cast<float>(sample * level);
    }
    double loudness = 0;
    double truePeak = 0;
    for (auto _ : state) {
        AudioGraph graph(kVoiceRate, 1);
        auto chain = buildVoiceChain(graph, {"broadcast", true, true}, graph.loadGate());
        std::vector<std::vector<float>> mix = {std::vector<float>(voice.size())};
        const float* in = voice.data();
        float* out = mix[0].data();
        chain.process({{&in, 1}, voice.size()}, {{&out, 1}, voice.size()});
        normaliseLoudness(mix);
        ebur128_state* meter = ebur128_init(1, static_cast<unsigned long>(kVoiceRate),
                                            EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        ebur128_add_frames_float(meter, mix[0].data(), mix[0].size());
        ebur128_loudness_global(meter, &loudness);
        ebur128_true_peak(meter, 0, &truePeak);
        ebur128_destroy(&meter);
    }
    state.counters["LUFS"] = loudness;
    state.counters["true_peak_dBTP"] = 20 * std::log10(truePeak);
}
BENCHMARK(loudnessAfterChain)
    ->Arg(5)
    ->Arg(30)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void lineUp(benchmark::State& state)
{
    const double minutes = static_cast<double>(state.range(0));
    const double rate = 16000;
    const auto take = reading(minutes * 60, rate, 3);
    std::vector<float> other(static_cast<std::size_t>(2.5 * rate), 0.0F);
    other.insert(other.end(), take.begin(), take.end());
    std::optional<SoundAlignment> found;
    for (auto _ : state) {
        found = alignBySound(take, rate, other, rate);
    }
    state.counters["offset"] = found ? found->offset : std::nan("");
    state.counters["confidence"] = found ? found->confidence : std::nan("");
}
BENCHMARK(lineUp)->Arg(10)->Arg(60)->Iterations(2)->Unit(benchmark::kMillisecond);

// Ten minutes of 48 kHz stereo AAC, made once with ffmpeg.
const fs::path& tenMinuteRecording()
{
    static const fs::path file = [] {
        const fs::path path = fs::temp_directory_path() /
                              ("tellwave-voice-bench-" + std::to_string(getpid()) + ".m4a");
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i 'sine=frequency=300:sample_rate=48000:"
            "duration=600' -ac 2 -c:a aac -b:a 160k '" +
            path.string() + "'";
        if (std::system(command.c_str()) != 0) {
            return fs::path();
        }
        return path;
    }();
    return file;
}

void decodeTenMinutes(benchmark::State& state)
{
    const fs::path& file = tenMinuteRecording();
    if (file.empty()) {
        state.SkipWithError("ffmpeg could not make the recording");
        return;
    }
    const int rate = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto decoded =
            decodeAudioBlocks(file, rate, channels, 8192,
                              [](std::span<const float* const>, std::size_t) { return true; });
        frames = decoded ? decoded.value() : -1;
    }
    state.counters["seconds_decoded"] = static_cast<double>(frames) / rate;
    state.counters["x_realtime"] = benchmark::Counter(
        600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(decodeTenMinutes)
    ->Args({16000, 1})
    ->Args({48000, 2})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A ten-minute camera file added to a take of the same reading, end to end: probing, storing
// the file, decoding both recordings' sound and lining them up, storing the take.
void addTenMinuteAngle(benchmark::State& state)
{
    const fs::path folder =
        fs::temp_directory_path() / ("tellwave-angle-bench-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Pink noise switched by incommensurate sines: a rhythm that never repeats.
    const std::string sound =
        "-f lavfi -i \"anoisesrc=color=pink:sample_rate=48000:duration=600:seed=7,volume=volume="
        "'0.05+0.5*gt(sin(3.1*t)+sin(1.73*t)+sin(0.537*t)\\,0.8)':eval=frame\" ";
    const std::string picture = "-f lavfi -i testsrc2=size=320x240:rate=15:duration=600 ";
    const std::string command =
        "ffmpeg -nostdin -v error -y " + picture + sound +
        "-c:v libx264 -preset ultrafast -c:a aac -shortest '" + (folder / "take.mp4").string() +
        "' && ffmpeg -nostdin -v error -y " + "-ss 1.5 -i '" + (folder / "take.mp4").string() +
        "' -c copy '" + (folder / "camera.mp4").string() + "'";
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("ffmpeg could not make the recordings");
        return;
    }
    StudioDatabase::Options options;
    options.folder = folder / "studio";
    options.reserveBytes = 0;
    StudioStorage storage(options);
    Take take;
    take.id = "take";
    take.status = Take::kReady;
    take.duration = 600;
    StoredFile main;
    main.id = "take";
    main.name = "take";
    main.type = "video/mp4";
    (void)storage
        .submit([&](StudioDatabase& db) {
            (void)db.putTake(take);
            return db.importFile(main, folder / "take.mp4");
        })
        .get();
    int n = 0;
    double offset = std::nan("");
    for (auto _ : state) {
        const auto added = addAngleFromFile(storage, "take", folder / "camera.mp4",
                                            "angle-" + std::to_string(++n));
        offset = added && added.value().angle.synced == "sound" ? added.value().angle.offset
                                                                : std::nan("");
    }
    state.counters["offset"] = offset;
    fs::remove_all(folder);
}
BENCHMARK(addTenMinuteAngle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove(tenMinuteRecording(), ec);
    return 0;
}
