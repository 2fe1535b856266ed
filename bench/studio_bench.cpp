// The studio's storage: the Studio home's data for 200 one-hour takes (the list of takes, with
// the heap it holds), reading one such take whole, and a ten-minute recording's pieces stored
// and joined (in order, as the recorder writes them, and shuffled).
#include "studio/studiodatabase.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using tellwave::StudioDatabase;

// Bytes malloc has handed out and not freed: uordblks counts ordinary heap chunks and hblkhd
// blocks obtained by mmap, so a before-and-after difference gives what one call still holds.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Returns a temp folder path named by name and the process id, emptied first but not created.
fs::path scratch(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() /
                            ("tellwave-studio-bench-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    return folder;
}

StudioDatabase::Options optionsFor(const fs::path& folder)
{
    StudioDatabase::Options options;
    options.folder = folder;
    // Every database in these benchmarks is opened with reserveBytes of zero.
    options.reserveBytes = 0;
    return options;
}

// An hour of reading: 36,000 levels, about 9,000 words and 1,500 cursor moves, and a thumbnail.
tellwave::Take hourLongTake(int n)
{
    // Seeded with n, so take n gets the same levels on every run.
    std::mt19937 random(static_cast<unsigned>(n));
    tellwave::Take take;
    take.id = "take-" + std::to_string(n);
    take.title = "Episode " + std::to_string(n);
    take.scriptBody = std::string(30'000, 'x');
    take.createdAt = 1'700'000'000'000 + n;
    take.duration = 3600;
    take.mime = "video/mp4;codecs=avc1.640028,mp4a.40.2";
    take.size = std::int64_t{2'700'000'000};
    take.status = tellwave::Take::kReady;
    take.thumb = "data:image/jpeg;base64," + std::string(16'000, 'A');
    take.timeline.duration = 3600;
    // Levels fall between 0 and 999/3000, about 0.33; words at 0.4 s steps and cursor moves at 2.4
    // s steps both span 9,000 × 0.4 = 1,500 × 2.4 = 3,600 s, the take's duration.
    for (int k = 0; k < 36'000; ++k) {
        take.timeline.rms.push_back(static_cast<double>(random() % 1000) / 3000.0);
    }
    for (int k = 0; k < 9'000; ++k) {
        take.timeline.words.push_back({"word" + std::to_string(k % 97), k * 0.4});
    }
    for (int k = 0; k < 1'500; ++k) {
        take.timeline.cursor.push_back({k * 2.4, k * 6});
    }
    return take;
}

// Made once, removed when the program ends.
struct ScratchStudio {
    // A member initializer, so the folder is chosen and emptied before the constructor body fills
    // it with 200 takes.
    fs::path folder = scratch("home");
    ScratchStudio()
    {
        StudioDatabase db(optionsFor(folder));
        for (int n = 0; n < 200; ++n) {
            (void)db.putTake(hourLongTake(n));
        }
    }
    ~ScratchStudio() { fs::remove_all(folder); }
    ScratchStudio(const ScratchStudio&) = delete;
    ScratchStudio& operator=(const ScratchStudio&) = delete;
};

const fs::path& studioOf200Takes()
{
    // Built on first use and shared by both benchmarks below; destroyed at program exit, which
    // removes the folder.
    static const ScratchStudio studio;
    return studio.folder;
}

void listTwoHundredHourLongTakes(benchmark::State& state)
{
    StudioDatabase db(optionsFor(studioOf200Takes()));
    {
        const std::size_t before = heapInUse();
        const auto list = db.listTakes();
        state.counters["takes"] = static_cast<double>(list.value().items.size());
        state.counters["heap held (MB)"] = static_cast<double>(heapInUse() - before) / 1e6;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.listTakes());
        benchmark::DoNotOptimize(db.listProjects());
        benchmark::DoNotOptimize(db.estimateStorage());
    }
}
BENCHMARK(listTwoHundredHourLongTakes)->Unit(benchmark::kMillisecond);

void readOneHourLongTake(benchmark::State& state)
{
    StudioDatabase db(optionsFor(studioOf200Takes()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.getTake("take-7"));
    }
}
BENCHMARK(readOneHourLongTake)->Unit(benchmark::kMillisecond);

// Ten minutes at the camera's 6 Mbit/s: 600 pieces of 750 KB.
void storeAndJoinTenMinutes(benchmark::State& state)
{
    // Arg 0 stores pieces in recording order, Arg 1 in an order shuffled with a fixed seed; 600 ×
    // 750,000 bytes is 450 MB per iteration.
    const bool shuffled = state.range(0) != 0;
    const std::string piece(750'000, 'v');
    std::vector<int> order(600);
    for (int n = 0; n < 600; ++n) {
        order[static_cast<std::size_t>(n)] = n;
    }
    if (shuffled) {
        std::shuffle(order.begin(), order.end(), std::mt19937(3));
    }
    const fs::path folder = scratch(shuffled ? "shuffled" : "inorder");
    for (auto _ : state) {
        StudioDatabase db(optionsFor(folder));
        // Storing the pieces and deleting the joined file stay outside the timing, which covers
        // opening the database and assembleFile.
        state.PauseTiming();
        for (const int n : order) {
            (void)db.putPiece("t", n, piece);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(db.assembleFile("t", "video/mp4"));
        state.PauseTiming();
        (void)db.deleteFile("t");
        state.ResumeTiming();
    }
    fs::remove_all(folder);
}
// Three iterations for each piece order.
BENCHMARK(storeAndJoinTenMinutes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
