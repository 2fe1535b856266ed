// The edit plan over an hour of reading: finding a take's cuts, making the plan (once from
// nothing, and again for an edit of ten such takes whose cuts are remembered), and what a
// playing preview asks thirty times a second: where a moment comes from and its caption.
#include "studio/editplan.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

using tellwave::EditPlan;
using tellwave::Project;
using tellwave::Take;
using tellwave::TakesById;

// An hour: about 9,000 words read at 2.5 a second with a cursor mark for each, a filler every
// 40 words, 36,000 levels at 0.1 s with a pause now and then, and a restarted line every 300
// words.
std::shared_ptr<const Take> hourLongTake(const std::string& id)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(0, 1);
    auto take = std::make_shared<Take>();
    take->id = id;
    take->duration = 3600;
    take->timeline.duration = 3600;
    constexpr int kWords = 9000;
    for (int k = 0; k < kWords; ++k) {
        take->scriptBody += "word" + std::to_string(k % 97);
        take->scriptBody += (k % 12 == 11) ? ". " : (k % 120 == 119 ? "\n\n" : " ");
    }
    double t = 0.5;
    std::int64_t position = 0;
    take->timeline.cursor.push_back({0, 0});
    for (int k = 0; k < kWords; ++k) {
        t += 0.3 + 0.2 * unit(random);
        const bool filler = k % 40 == 39;
        take->timeline.words.push_back({filler ? "um," : "word", t});
        if (k % 300 == 299) {
            position -= 6;
        } else {
            ++position;
        }
        take->timeline.cursor.push_back({t, position});
    }
    for (int k = 0; k < 36'000; ++k) {
        const bool pause = (k % 250) < 12;
        take->timeline.rms.push_back(pause ? 0.001 * unit(random) : 0.05 + 0.1 * unit(random));
    }
    return take;
}

Project editOf(int clips)
{
    Project edit;
    edit.id = "e";
    for (int k = 0; k < clips; ++k) {
        edit.clips.push_back({"c" + std::to_string(k), "t" + std::to_string(k), {}, {}, {}, {}});
    }
    return edit;
}

TakesById hourLongTakes(int count)
{
    TakesById takes;
    for (int k = 0; k < count; ++k) {
        takes["t" + std::to_string(k)] = hourLongTake("t" + std::to_string(k));
    }
    return takes;
}

void BM_DetectCutsHour(benchmark::State& state)
{
    const auto take = hourLongTake("t0");
    std::size_t found = 0;
    for (auto _ : state) {
        const tellwave::DetectedCuts cuts = tellwave::detectCuts(*take);
        found = cuts.fillers.size() + cuts.pauses.size() + cuts.retakes.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["cuts"] = static_cast<double>(found);
}
BENCHMARK(BM_DetectCutsHour)->Unit(benchmark::kMillisecond);

// The first plan of a take: detection, captions and the plan, nothing remembered.
void BM_FirstPlanHour(benchmark::State& state)
{
    const TakesById takes = hourLongTakes(1);
    const Project edit = editOf(1);
    for (auto _ : state) {
        const EditPlan plan = tellwave::buildEditPlan(edit, takes);
        benchmark::DoNotOptimize(plan.duration);
        state.counters["captions"] = static_cast<double>(plan.captions.size());
        state.counters["removed_s"] = plan.removed;
    }
}
BENCHMARK(BM_FirstPlanHour)->Unit(benchmark::kMillisecond);

// A toggle in an edit of ten one-hour takes: the plan again, analyses remembered.
void BM_ReplanTenHoursRemembered(benchmark::State& state)
{
    const TakesById takes = hourLongTakes(10);
    Project edit = editOf(10);
    tellwave::TakeAnalysisCache cache;
    (void)tellwave::buildEditPlan(edit, takes, cache);
    bool on = false;
    for (auto _ : state) {
        edit.cleanup.pauses = on;
        on = !on;
        const EditPlan plan = tellwave::buildEditPlan(edit, takes, cache);
        benchmark::DoNotOptimize(plan.duration);
    }
    state.counters["analyses"] = static_cast<double>(cache.analysesMade());
}
BENCHMARK(BM_ReplanTenHoursRemembered)->Unit(benchmark::kMillisecond);

// Every frame of a ten-hour plan at 30 frames a second, a frame per iteration.
void BM_FrameLookupsTenHours(benchmark::State& state)
{
    const TakesById takes = hourLongTakes(10);
    const EditPlan plan = tellwave::buildEditPlan(editOf(10), takes);
    double t = 0;
    for (auto _ : state) {
        const auto moment = tellwave::locateInPlan(plan, t);
        const tellwave::Caption* caption = tellwave::captionAt(plan, t);
        benchmark::DoNotOptimize(moment);
        benchmark::DoNotOptimize(caption);
        t += 1.0 / 30;
        if (t > plan.duration) {
            t = 0;
        }
    }
    state.counters["captions"] = static_cast<double>(plan.captions.size());
}
BENCHMARK(BM_FrameLookupsTenHours);

} // namespace

BENCHMARK_MAIN();
