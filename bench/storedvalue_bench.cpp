// Reading stored values: a script library of 1 and 10 MB of script text as the store reads it
// (the stored text parsed, then the script records), with the heap it holds per megabyte of
// script text; and a value nested 100,000 deep, which must read as nothing, quickly.
#include "library/script.h"
#include "util/storedjson.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <random>
#include <string>

namespace {

// Scripts of about 20 KB of text each, with the fields the desk writes.
std::string libraryText(std::size_t scriptBytes, std::size_t& bodyBytes)
{
    std::mt19937 random(7);
    const char* words[] = {"the",   "printer", "upgrade", "[beat]", "glass",    "bed,",
                           "costs", "eight",   "pounds.", "café",   "honestly", "camera"};
    nlohmann::json list = nlohmann::json::array();
    bodyBytes = 0;
    for (int id = 0; bodyBytes < scriptBytes; ++id) {
        std::string body;
        while (body.size() < 20000) {
            body += words[random() % std::size(words)];
            body += random() % 30 == 0 ? "\n\n" : " ";
        }
        bodyBytes += body.size();
        tellwave::Script script;
        script.id = "script-" + std::to_string(id);
        script.title = "Episode " + std::to_string(id);
        script.tags = {"work"};
        script.body = std::move(body);
        script.createdAt = 1700000000000 + id;
        script.updatedAt = script.createdAt;
        list.push_back(tellwave::scriptToJson(script));
    }
    return list.dump();
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void readLibrary(benchmark::State& state)
{
    std::size_t bodyBytes = 0;
    const std::string text = libraryText(static_cast<std::size_t>(state.range(0)) << 20, bodyBytes);
    {
        const std::size_t before = heapInUse();
        const auto value = tellwave::parseStoredJson(text);
        const auto scripts = tellwave::scriptsFromJson(*value);
        const double held = static_cast<double>(heapInUse() - before);
        state.counters["heap per MB of scripts (MB)"] = held / static_cast<double>(bodyBytes);
        state.counters["scripts"] = static_cast<double>(scripts.size());
    }
    for (auto _ : state) {
        const auto value = tellwave::parseStoredJson(text);
        benchmark::DoNotOptimize(tellwave::scriptsFromJson(*value));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(readLibrary)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void readDeepValue(benchmark::State& state)
{
    const auto depth = static_cast<std::size_t>(state.range(0));
    const std::string text = std::string(depth, '[') + std::string(depth, ']');
    for (auto _ : state) {
        benchmark::DoNotOptimize(tellwave::parseStoredJson(text));
    }
}
BENCHMARK(readDeepValue)->Arg(100'000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
