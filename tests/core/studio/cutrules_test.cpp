#include "studio/cutrules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tellwave {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A level track at 0.1 s: loud speech with the given silent stretches (in seconds).
std::vector<double> levelsWithSilence(double duration, std::vector<TimeSpan> silent)
{
    std::vector<double> levels;
    for (int k = 0; k * 0.1 < duration - 1e-9; ++k) {
        const double t = k * 0.1 + 1e-9;
        const bool quiet = std::any_of(silent.begin(), silent.end(), [t](const TimeSpan& s) {
            return t >= s.start && t < s.end;
        });
        levels.push_back(quiet ? 0.001 : 0.1);
    }
    return levels;
}

TEST(Fillers, CompareTheHeardWordLowerCasedAndStripped)
{
    struct Case {
        const char* heard;
        bool filler;
        const char* form;
    };
    const Case cases[] = {
        {"Um,", true, "um"},        {"umbrella", false, "umbrella"},
        {"UHM...", true, "uhm"},    {"hmm?", true, "hmm"},
        {"mm-hmm", false, "mmhmm"}, {"er'", false, "er'"},
        {"Ähm", false, "hm"},       {"", false, ""},
        {"mhm", true, "mhm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        EXPECT_EQ(fillerForm(c.heard), c.form);
        EXPECT_EQ(isFillerWord(fillerForm(c.heard)), c.filler);
    }
}

TEST(Fillers, CutFromJustBeforeTheWordToJustBeforeTheNext)
{
    struct Case {
        const char* name;
        std::vector<TimelineWord> words;
        double duration;
        std::vector<Cut> cuts;
    };
    const Case cases[] = {
        {"neighbour 0.1 s later", {{"um", 5}, {"so", 5.1}}, 10, {{4.95, 5.05, "filler", "um"}}},
        {"neighbour too close", {{"um", 5}, {"so", 5.07}}, 10, {}},
        {"held at most 0.6 s", {{"Uh,", 2}, {"so", 4}}, 10, {{1.95, 2.6, "filler", "uh"}}},
        {"last word ends with the take",
         {{"hello", 1}, {"erm", 9.8}},
         10,
         {{9.75, 9.95, "filler", "erm"}}},
        {"at the very start", {{"ah", 0.02}, {"right", 0.5}}, 10, {{0, 0.45, "filler", "ah"}}},
        {"not a filler", {{"umbrella", 1}, {"here", 3}}, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Cut> cuts = findFillers(c.words, c.duration);
        ASSERT_EQ(cuts.size(), c.cuts.size());
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            EXPECT_NEAR(cuts[k].start, c.cuts[k].start, 1e-9);
            EXPECT_NEAR(cuts[k].end, c.cuts[k].end, 1e-9);
            EXPECT_EQ(cuts[k].label, c.cuts[k].label);
            EXPECT_EQ(cuts[k].kind, "filler");
        }
    }
}

TEST(Pauses, SilenceLevelComesFromTheTakesOwnLevels)
{
    EXPECT_DOUBLE_EQ(pauseThreshold({}), 0.01);
    const std::vector<double> zeros(50, 0.0);
    EXPECT_DOUBLE_EQ(pauseThreshold(zeros), 0.004); // floor
    const std::vector<double> loud(50, 1.0);
    EXPECT_DOUBLE_EQ(pauseThreshold(loud), 0.08); // ceiling
    // 10 values: p10 is the second smallest (0.001), p70 the eighth (0.07).
    const std::vector<double> mixed = {0.5, 0.001, 0.02, 0.0001, 0.03, 0.04, 0.05, 0.06, 0.07, 0.9};
    EXPECT_NEAR(pauseThreshold(mixed), std::sqrt(0.001 * 0.07), 1e-12);
    const std::vector<double> withNaN = {kNaN, 0.02, 0.02, 0.02, 0.02};
    EXPECT_TRUE(std::isfinite(pauseThreshold(withNaN)));
}

TEST(Pauses, LongPausesShrinkToAShortSilenceAndEndsAreTrimmed)
{
    struct Case {
        const char* name;
        std::vector<TimeSpan> silent;
        std::vector<Cut> cuts;
    };
    const Case cases[] = {
        {"2 s in the middle", {{10, 12}}, {{10.175, 11.825, "pause", "2.0s pause"}}},
        {"0.7 s in the middle is left", {{10, 10.7}}, {}},
        {"0.9 s in the middle", {{10, 10.9}}, {{10.175, 10.725, "pause", "0.9s pause"}}},
        {"1 s at the start", {{0, 1}}, {{0, 0.65, "pause", "1.0s pause"}}},
        {"0.3 s at the start is left", {{0, 0.3}}, {}},
        {"1.5 s at the end", {{18.5, 20}}, {{18.85, 20, "pause", "1.5s pause"}}},
        {"silent throughout", {{0, 20}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> levels = levelsWithSilence(20, c.silent);
        const std::vector<Cut> cuts = findPauses(levels, 0.1, 20);
        ASSERT_EQ(cuts.size(), c.cuts.size());
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            EXPECT_NEAR(cuts[k].start, c.cuts[k].start, 1e-9);
            EXPECT_NEAR(cuts[k].end, c.cuts[k].end, 1e-9);
            EXPECT_EQ(cuts[k].label, c.cuts[k].label);
        }
    }
    EXPECT_TRUE(findPauses({}, 0.1, 20).empty());
    const std::vector<double> levels = levelsWithSilence(20, {{10, 12}});
    EXPECT_TRUE(findPauses(levels, 0, 20).empty());
    EXPECT_TRUE(findPauses(levels, kNaN, 20).empty());
}

TEST(Retakes, CutTheFirstAttemptUpToTheNewOne)
{
    // Position k is reached at k × 0.5 s, up to 50 at 25 s; at 30 s the reader goes back to 40.
    std::vector<CursorMark> cursor;
    for (int k = 0; k <= 50; ++k) {
        cursor.push_back({k * 0.5, k});
    }
    cursor.push_back({30, 40});
    cursor.push_back({31, 45});

    const std::vector<TimelineWord> words = {
        {"and", 27.5}, {"so", 28.6}, {"then", 29.2}, {"again", 30.4}};
    std::vector<Cut> cuts = findRetakes(cursor, words);
    ASSERT_EQ(cuts.size(), 1U);
    EXPECT_DOUBLE_EQ(cuts[0].start, 19.5); // position 39 first reached
    EXPECT_DOUBLE_EQ(cuts[0].end, 29.15);  // 0.05 s before "then", the last word within 2 s
    EXPECT_EQ(cuts[0].kind, "retake");
    EXPECT_EQ(cuts[0].label, "restarted line");

    // No word in the 2 s before the jump: up to 0.7 s before it.
    cuts = findRetakes(cursor, std::vector<TimelineWord>{{"and", 27.5}});
    ASSERT_EQ(cuts.size(), 1U);
    EXPECT_DOUBLE_EQ(cuts[0].end, 29.3);

    // Words heard out of time order are still searched in the order heard.
    cuts = findRetakes(cursor, std::vector<TimelineWord>{{"then", 29.2}, {"so", 28.6}});
    ASSERT_EQ(cuts.size(), 1U);
    EXPECT_DOUBLE_EQ(cuts[0].end, 28.55);

    // Going back a word right after reaching it is no retake.
    const std::vector<CursorMark> stumble = {{0, 0}, {10, 5}, {10.2, 6}, {10.3, 5}};
    EXPECT_TRUE(findRetakes(stumble, words).empty());
    EXPECT_TRUE(findRetakes({}, words).empty());
}

TEST(Retakes, PositionsFarApartCostNoMoreThanNearOnes)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::vector<CursorMark> cursor = {{0, kMin}, {5, kMax},      {10, kMin},
                                      {11, 0},   {15, kMax - 1}, {20, 3}};
    for (int k = 0; k < 10'000; ++k) {
        cursor.push_back({20.0 + k, (k % 2) != 0 ? kMax : 1});
    }
    const std::vector<Cut> cuts = findRetakes(cursor, {});
    for (const Cut& cut : cuts) {
        EXPECT_GT(cut.end, cut.start);
    }
    EXPECT_FALSE(cuts.empty());
}

TEST(MergeCuts, JoinsCutsThatNearlyTouchKeepingTheFirstLabel)
{
    const std::vector<Cut> merged = mergeCuts({{5, 6, "pause", "1.0s pause"},
                                               {1, 2, "filler", "um"},
                                               {2.01, 3, "retake", "restarted line"},
                                               {3.05, 4, "filler", "uh"},
                                               {5.5, 5.7, "filler", "er"}});
    ASSERT_EQ(merged.size(), 3U);
    EXPECT_EQ(merged[0], (Cut{1, 3, "filler", "um"}));
    EXPECT_EQ(merged[1], (Cut{3.05, 4, "filler", "uh"}));
    EXPECT_EQ(merged[2], (Cut{5, 6, "pause", "1.0s pause"}));
}

TEST(KeepSegments, KeepWhatTheCutsLeave)
{
    struct Case {
        const char* name;
        double duration;
        std::vector<TimeSpan> cuts;
        std::vector<TimeSpan> kept;
    };
    const Case cases[] = {
        {"no cuts", 10, {}, {{0, 10}}},
        {"two cuts 0.01 s apart are one", 10, {{2, 3}, {3.01, 4}}, {{0, 2}, {4, 10}}},
        {"a cut 0.01 s after the start leaves nothing before it", 10, {{0.01, 1}}, {{1, 10}}},
        {"a cut ending 0.01 s before the end leaves nothing after it", 10, {{8, 9.99}}, {{0, 8}}},
        {"a reversed cut is ignored", 10, {{5, 4}}, {{0, 10}}},
        {"an empty cut is ignored", 10, {{5, 5}}, {{0, 10}}},
        {"a cut that is not a number is ignored", 10, {{kNaN, 4}, {2, kNaN}}, {{0, 10}}},
        {"cuts past the end keep nothing after it", 10, {{12, 13}, {15, 16}}, {{0, 10}}},
        {"a cut over the end", 10, {{9, 12}}, {{0, 9}}},
        {"a cut from before the start", 10, {{-5, 3}}, {{3, 10}}},
        {"everything cut", 10, {{0, 10}}, {}},
        {"overlapping cuts", 10, {{2, 5}, {3, 4}, {4.5, 6}}, {{0, 2}, {6, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Cut> cuts;
        for (const TimeSpan& cut : c.cuts) {
            cuts.push_back({cut.start, cut.end, "manual", "cut"});
        }
        EXPECT_EQ(keepSegments(c.duration, cuts), c.kept);
    }
}

TEST(CutKeys, NameTheKindAndTheStartToTwoDecimals)
{
    struct Case {
        const char* kind;
        double start;
        const char* key;
    };
    const Case cases[] = {
        {"pause", 12.345678, "pause@12.35"},
        {"filler", 0, "filler@0.00"},
        {"retake", 3.1, "retake@3.10"},
        {"pause", 0.125, "pause@0.13"}, // an exact tie goes up
        {"pause", 1.005, "pause@1.00"}, // stored just below 1.005
        {"filler", 9.999, "filler@10.00"},
        {"filler", 99.995, "filler@100.00"}, // just above 99.995
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(cutKey({c.start, c.start + 1, c.kind, ""}), c.key);
    }
    EXPECT_EQ(fixedDecimals(2.05, 1), "2.0"); // 2.04999…
    EXPECT_EQ(fixedDecimals(0.25, 1), "0.3");
    EXPECT_EQ(fixedDecimals(-1.5, 0), "-2");
}

TEST(DetectCuts, LeavesOutTimesThatAreNotNumbers)
{
    Take take;
    take.id = "t";
    take.duration = 20;
    take.timeline.words = {{"um", kNaN}, {"hello", 1}, {"uh", 3}, {"there", kInf}, {"so", 5}};
    take.timeline.rms = levelsWithSilence(20, {{10, 12}});
    take.timeline.cursor = {{0, 0}, {kNaN, 100}, {1, 1}};
    const DetectedCuts cuts = detectCuts(take);
    ASSERT_EQ(cuts.fillers.size(), 1U);
    EXPECT_NEAR(cuts.fillers[0].start, 2.95, 1e-9);
    EXPECT_NEAR(cuts.fillers[0].end, 3.6, 1e-9);
    EXPECT_EQ(cuts.pauses.size(), 1U);
    EXPECT_TRUE(cuts.retakes.empty());

    // A take without words or levels finds nothing, and that is no error.
    Take bare;
    bare.duration = 20;
    EXPECT_EQ(detectCuts(bare), DetectedCuts{});
    take.duration = kInf;
    for (const Cut& cut : detectCuts(take).pauses) {
        EXPECT_TRUE(std::isfinite(cut.end));
    }
}

} // namespace
} // namespace tellwave
