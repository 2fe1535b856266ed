// What following a voice costs per heard word on a 10,000-word script: reading along, and words
// that match nothing so that every one of them searches the whole re-anchor window. Heap
// allocations are counted per word after warm-up, both through operator new and inside ICU.
#include "allocationcounter.h"
#include "text/scripttext.h"
#include "tracker/trackerscript.h"
#include "tracker/voicetracker.h"
#include "tracker/wordnormalization.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tellwave::bench::allocationCount;

constexpr std::size_t kScriptWords = 10'000;

// Words of mixed length from syllables, with the short words, numbers, punctuation, accented
// words and directions that real scripts have.
std::string makeScript()
{
    constexpr std::array<std::string_view, 16> kSyllables = {
        "print", "er",   "glass", "bed", "up", "grade", "sil", "i",
        "cone",  "spac", "ing",   "lay", "mo", "der",   "ta",  "ble"};
    constexpr std::array<std::string_view, 12> kShort = {"the", "a", "to", "of",   "and", "it",
                                                         "is",  "3", "15", "café", "—",   "I've"};
    std::mt19937 random(7);
    std::string body;
    for (std::size_t k = 0; k < kScriptWords; ++k) {
        if (random() % 3 == 0) {
            body.append(kShort.at(random() % kShort.size()));
        } else {
            const std::size_t syllables = 2 + random() % 3;
            for (std::size_t s = 0; s < syllables; ++s) {
                body.append(kSyllables.at(random() % kSyllables.size()));
            }
            if (random() % 8 == 0) {
                body.push_back(random() % 2 == 0 ? ',' : '.');
            }
        }
        if (random() % 30 == 0) {
            body.append(" [hold up the part]");
        }
        body.append(random() % 60 == 0 ? "\n\n" : " ");
    }
    return body;
}

const tellwave::TokenizedScript& script()
{
    static const tellwave::TokenizedScript tokenized = tellwave::tokenizeScript(makeScript());
    return tokenized;
}

const std::shared_ptr<const tellwave::TrackerScript>& trackerScript()
{
    static const auto prepared = std::make_shared<const tellwave::TrackerScript>(script().tokens);
    return prepared;
}

// Every word as an engine would say it (lower case, no punctuation).
std::vector<std::string> spokenScript()
{
    std::vector<std::string> words;
    for (const tellwave::TrackerWord& word : trackerScript()->words()) {
        words.push_back(word.w);
    }
    return words;
}

// Script words of five letters or more with three letters changed: too far from every word to
// match, close enough in length that each comparison runs the edit distance.
std::vector<std::string> offScriptWords()
{
    std::mt19937 random(11);
    std::vector<std::string> words;
    const auto scriptWords = trackerScript()->words();
    while (words.size() < 997) {
        std::string word = scriptWords[random() % scriptWords.size()].w;
        if (word.size() < 5 ||
            word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) {
            continue;
        }
        for (std::size_t k = 0; k < 3; ++k) {
            word[(k * word.size()) / 3] = "zxq"[k];
        }
        words.push_back(word);
    }
    return words;
}

void setAllocationsPerWord(benchmark::State& state, std::int64_t allocations)
{
    state.counters["allocsPerWord"] = benchmark::Counter(static_cast<double>(allocations) /
                                                         static_cast<double>(state.iterations()));
}

void feedReadingOnScript(benchmark::State& state)
{
    const std::vector<std::string> heard = spokenScript();
    tellwave::VoiceTracker tracker(trackerScript());
    tracker.feed(heard); // warm-up: the history slots grow to the words they hold
    tracker.setCursor(0);
    std::size_t next = 0;
    const std::int64_t before = allocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker.feed(std::span<const std::string>(&heard[next], 1)));
        if (++next == heard.size()) {
            if (!tracker.done()) {
                state.SkipWithError("the tracker lost the reader");
                break;
            }
            next = 0;
            tracker.setCursor(0);
        }
    }
    setAllocationsPerWord(state, allocationCount() - before);
}

void feedOffScript(benchmark::State& state)
{
    const std::vector<std::string> heard = offScriptWords();
    const std::size_t middle = trackerScript()->words()[kScriptWords / 2].t;
    tellwave::VoiceTracker tracker(trackerScript(), middle);
    for (int round = 0; round < 8; ++round) {
        tracker.feed(heard); // every history slot sees every word
    }
    const std::int64_t before = allocationCount();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker.feed(std::span<const std::string>(&heard[next], 1)));
        next = next + 1 == heard.size() ? 0 : next + 1;
    }
    setAllocationsPerWord(state, allocationCount() - before);
    if (tracker.cursor() != middle || tracker.pending()) {
        state.SkipWithError("an off-script word matched; the search was not the full window");
    }
}

void prepareScript(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(tellwave::TrackerScript(script().tokens));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kScriptWords));
}

} // namespace

BENCHMARK(feedReadingOnScript)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kNanosecond);
BENCHMARK(feedOffScript)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);
BENCHMARK(prepareScript)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Before anything else touches ICU, so that its own heap use is counted too.
    if (!tellwave::bench::installIcuAllocationCounter()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
