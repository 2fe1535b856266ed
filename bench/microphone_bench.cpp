// The microphone processing's cost: wall time per second of audio (its share of the real-time
// factor, on the thread where capture blocks arrive) and heap allocations per block after the
// first, at the rates and block sizes capture devices give.
#include "allocationcounter.h"
#include "speech/microphoneprocessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using tellwave::bench::allocationCount;

// Ten seconds of a buzzing voice with pauses, over steady noise.
std::vector<float> noisyVoice(int rate)
{
    std::vector<float> out(static_cast<std::size_t>(rate) * 10);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.01F);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        const double voice = std::fmod(t, 0.4) < 0.25
                                 ? 0.05 * std::sin(2 * std::numbers::pi * 150 * t) +
                                       0.03 * std::sin(2 * std::numbers::pi * 450 * t)
                                 : 0;
        out[n] = static_cast<float>(voice) + noise(random);
    }
    return out;
}

// state.range(0): sample rate; state.range(1): samples per block.
void processBlocks(benchmark::State& state)
{
    const auto rate = static_cast<int>(state.range(0));
    const auto block = static_cast<std::size_t>(state.range(1));
    const std::vector<float> source = noisyVoice(rate);
    std::vector<float> buffer(block);
    tellwave::MicrophoneProcessor processor;
    processor.process(buffer, rate); // warm-up: the library starts at the first rate it sees
    std::size_t at = 0;
    std::int64_t samples = 0;
    const std::int64_t before = allocationCount();
    for (auto _ : state) {
        for (std::size_t k = 0; k < block; ++k) {
            buffer[k] = source[(at + k) % source.size()];
        }
        at = (at + block) % source.size();
        processor.process(buffer, rate);
        benchmark::DoNotOptimize(buffer.data());
        samples += static_cast<std::int64_t>(block);
    }
    const double audioSeconds = static_cast<double>(samples) / rate;
    // Time per audio second, in seconds: the processing's real-time factor.
    state.counters["rtf"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocsPerBlock"] = benchmark::Counter(
        static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations()));
}

BENCHMARK(processBlocks)
    ->Args({16000, 1600})
    ->Args({16000, 333})
    ->Args({48000, 1024})
    ->Args({48000, 4800})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
