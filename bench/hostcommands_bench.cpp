// save_pack as the window calls it: a JSON text with every byte of every file as a number, parsed,
// checked and written into a Documents folder of the benchmark's.
#include "hostcommands.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

void savePack(benchmark::State& state)
{
    char pattern[] = "/tmp/tellwave-bench-packs-XXXXXX";
    const fs::path documents = ::mkdtemp(pattern);
    tellwave::PackFolders::Services services;
    services.documentsFolder = [&] { return tellwave::Result<std::string>(documents.string()); };
    services.reveal = [](const std::string&) { return std::string(); };
    const tellwave::HostCommands commands{tellwave::PackFolders(services)};

    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 31);
    }
    const std::string arguments =
        nlohmann::json{{"folder", "Bench"},
                       {"files", {{{"path", "scenes/video.bin"}, {"bytes", bytes}}}}}
            .dump();
    for (auto _ : state) {
        auto saved = commands.call("save_pack", arguments);
        benchmark::DoNotOptimize(saved);
        if (!saved.ok()) {
            state.SkipWithError(saved.error().c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["json_bytes"] = static_cast<double>(arguments.size());
    fs::remove_all(documents);
}

} // namespace

BENCHMARK(savePack)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
