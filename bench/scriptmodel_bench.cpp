// What the system engine's script model costs to make for a 3,000-word script: the language
// model itself (the baseline), and the words that sound alike among its vocabulary, from
// pronunciations of two to eight phones.
#include "speech/scriptlanguagemodel.h"
#include "speech/soundalikewords.h"

#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kScriptWords = 3'000;

std::string makeScript()
{
    constexpr std::array<std::string_view, 12> kSyllables = {
        "print", "er", "glass", "bed", "up", "grade", "sil", "cone", "spac", "lay", "mo", "ta"};
    std::mt19937 random(11);
    std::string body;
    for (std::size_t k = 0; k < kScriptWords; ++k) {
        const std::size_t syllables = 1 + random() % 3;
        for (std::size_t s = 0; s < syllables; ++s) {
            body.append(kSyllables.at(random() % kSyllables.size()));
        }
        body.append(random() % 12 == 0 ? ". " : " ");
    }
    return body;
}

// Few phones, so that many words meet under a shared key, as short English words do.
std::map<std::string, std::vector<std::string>>
makePronunciations(const std::vector<std::string>& vocabulary)
{
    constexpr std::array<std::string_view, 16> kPhones = {
        "AH", "AE", "EY", "IY", "DH", "T", "K", "S", "N", "R", "L", "P", "B", "D", "M", "HH"};
    std::mt19937 random(5);
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string& word : vocabulary) {
        std::string phones;
        const std::size_t count = 2 + random() % 7;
        for (std::size_t p = 0; p < count; ++p) {
            phones.append(p == 0 ? "" : " ").append(kPhones.at(random() % kPhones.size()));
        }
        out[word].push_back(phones);
    }
    return out;
}

void languageModel(benchmark::State& state)
{
    const std::string body = makeScript();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tellwave::buildScriptLanguageModel(body));
    }
}

void soundAlikes(benchmark::State& state)
{
    const auto pronunciations =
        makePronunciations(tellwave::buildScriptLanguageModel(makeScript()).vocabulary);
    state.counters["words"] = static_cast<double>(pronunciations.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(tellwave::soundAlikeWords(pronunciations));
    }
}

} // namespace

BENCHMARK(languageModel)->Unit(benchmark::kMillisecond);
BENCHMARK(soundAlikes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
