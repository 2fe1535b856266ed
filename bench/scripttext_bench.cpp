// Throughput of the script text model on large bodies, and how the cost grows with size:
// the 10 MB runs should take about ten times the 1 MB runs. Tokens of a 10 MB body take about
// 100 MB, more than the C library keeps for reuse, so each run there also pays the kernel for
// fresh pages; MALLOC_MMAP_THRESHOLD_=1073741824 MALLOC_TRIM_THRESHOLD_=4294967295 in the
// environment keeps the memory and leaves the model's own cost.
#include "text/scripttext.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace {

// A body that looks like real scripts: sentences of mixed word lengths and punctuation, some
// directions, soft line breaks, blank lines between paragraphs and a little non-ASCII text.
std::string makeBody(std::size_t bytes)
{
    constexpr std::array<std::string_view, 24> kWords = {
        "the",     "printer", "upgrade", "glass",   "bed,",   "costs",    "me",   "eight",
        "pounds.", "Today",   "we're",   "going",   "to",     "look",     "at",   "why",
        "—",       "café",    "really",  "matters", "camera", "honestly", "it's", "fine."};
    constexpr std::array<std::string_view, 4> kDirections = {"[pause]", "[hold up the part]",
                                                             "[beat]", "[look to camera]"};
    std::mt19937 random(42);
    std::string body;
    body.reserve(bytes + 256);
    std::size_t inParagraph = 0;
    std::size_t onLine = 0;
    while (body.size() < bytes) {
        if (random() % 40 == 0) {
            body.append(kDirections.at(random() % kDirections.size()));
        } else {
            body.append(kWords.at(random() % kWords.size()));
        }
        ++inParagraph;
        ++onLine;
        if (inParagraph > 40 + random() % 40) {
            body.append("\n\n");
            inParagraph = 0;
            onLine = 0;
        } else if (onLine > 12) {
            body.push_back('\n');
            onLine = 0;
        } else {
            body.push_back(' ');
        }
    }
    return body;
}

const std::string& bodyOf(std::size_t megabytes)
{
    static const std::string one = makeBody(1 << 20);
    static const std::string ten = makeBody(10 << 20);
    return megabytes == 1 ? one : ten;
}

template <typename Operation> void runOver(benchmark::State& state, Operation operation)
{
    const std::string& body = bodyOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(operation(body));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void tokenizeAndCount(benchmark::State& state)
{
    runOver(state, [](const std::string& body) {
        const tellwave::TokenizedScript script = tellwave::tokenizeScript(body);
        const tellwave::ScriptStats stats = tellwave::scriptStats(body);
        return script.tokens.size() + stats.words;
    });
}

void tokenizeOnly(benchmark::State& state)
{
    runOver(state, [](const std::string& body) { return tellwave::tokenizeScript(body); });
}

void statsOnly(benchmark::State& state)
{
    runOver(state, [](const std::string& body) { return tellwave::scriptStats(body); });
}

void plainTextOf(benchmark::State& state)
{
    runOver(state, [](const std::string& body) { return tellwave::plainText(body); });
}

void excerptOfWhole(benchmark::State& state)
{
    runOver(state, [](const std::string& body) { return tellwave::excerpt(body, 7); });
}

} // namespace

BENCHMARK(tokenizeAndCount)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(tokenizeOnly)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(statsOnly)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(plainTextOf)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(excerptOfWhole)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
