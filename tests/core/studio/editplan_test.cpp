#include "studio/editplan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace tellwave {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 20 s take reading "w0 … w39" at two words a second, with an "um" at 5 s, 2 s of silence
// from 10 s and a restarted line: back from position 30 to 26 at 16 s.
std::shared_ptr<const Take> readingTake(const std::string& id)
{
    auto take = std::make_shared<Take>();
    take->id = id;
    take->duration = 20;
    take->timeline.duration = 20;
    for (int k = 0; k < 40; ++k) {
        take->scriptBody +=
            (k == 0 ? "" : " ") + std::string("w") + std::to_string(k) + (k % 8 == 7 ? "." : "");
    }
    take->timeline.words = {{"w8", 4}, {"um", 5}, {"w9", 5.5}, {"w26", 14.8}, {"w27", 15.2}};
    for (int k = 0; k < 200; ++k) {
        take->timeline.rms.push_back(k >= 100 && k < 120 ? 0.001 : 0.1);
    }
    for (int k = 0; k <= 30; ++k) {
        take->timeline.cursor.push_back({k * 0.5, k});
    }
    take->timeline.cursor.push_back({16, 26});
    take->timeline.cursor.push_back({17, 34});
    return take;
}

Project editOf(std::vector<std::string> takeIds)
{
    Project edit;
    edit.id = "e";
    for (std::size_t k = 0; k < takeIds.size(); ++k) {
        edit.clips.push_back({"c" + std::to_string(k), takeIds[k], {}, {}, {}, {}});
    }
    return edit;
}

TEST(EditPlan, CutsWhatCleanUpFindsAndKeepsTheRest)
{
    const TakesById takes = {{"a", readingTake("a")}};
    const EditPlan plan = buildEditPlan(editOf({"a"}), takes);
    ASSERT_EQ(plan.clips.size(), 1U);
    const PlanClip& clip = plan.clips[0];
    ASSERT_EQ(clip.found.size(), 3U);
    EXPECT_EQ(clip.found[0].cut.kind, "filler");
    EXPECT_EQ(clip.found[1].cut.kind, "pause");
    EXPECT_EQ(clip.found[2].cut.kind, "retake");
    EXPECT_TRUE(clip.found[0].on && clip.found[1].on && clip.found[2].on);
    EXPECT_NEAR(clip.found[2].cut.start, 12.5, 1e-9); // position 25 first reached
    EXPECT_NEAR(clip.found[2].cut.end, 15.15, 1e-9);  // just before "w27"
    EXPECT_NEAR(plan.duration + plan.removed, 20, 1e-9);
    EXPECT_NEAR(plan.duration, clip.length, 1e-12);
    EXPECT_GT(plan.removed, 4);
}

TEST(EditPlan, SwitchedOffCutsStayOffWhenFoundAgain)
{
    const TakesById takes = {{"a", readingTake("a")}};
    Project edit = editOf({"a"});
    const EditPlan before = buildEditPlan(edit, takes);
    const std::string key = cutKey(before.clips[0].found[1].cut);
    EXPECT_EQ(key, "pause@10.18");
    edit.clips[0].restored.push_back(key);

    // Worked out afresh, as when the take is reloaded: the same pause is found and stays off.
    const EditPlan after = buildEditPlan(edit, takes);
    EXPECT_FALSE(after.clips[0].found[1].on);
    EXPECT_TRUE(after.clips[0].found[0].on);
    for (const Cut& cut : after.clips[0].cuts) {
        EXPECT_NE(cut.kind, "pause");
    }
    EXPECT_GT(after.duration, before.duration);

    edit.cleanup.fillers = false;
    edit.cleanup.retakes = false;
    const EditPlan bare = buildEditPlan(edit, takes);
    EXPECT_TRUE(bare.clips[0].cuts.empty());
    EXPECT_DOUBLE_EQ(bare.duration, 20);
    EXPECT_EQ(bare.clips[0].found.size(), 3U);
}

TEST(EditPlan, ManualCutsFromStorageThatAreNoStretchOfTimeCutNothing)
{
    const TakesById takes = {{"a", readingTake("a")}};
    Project edit = editOf({"a"});
    edit.cleanup = {false, false, false};
    edit.clips[0].manualCuts = {{3, 2}, {kNaN, 4}, {5, kNaN}, {6, 6}, {1, 2}};
    const EditPlan plan = buildEditPlan(edit, takes);
    ASSERT_EQ(plan.clips[0].cuts.size(), 1U);
    EXPECT_EQ(plan.clips[0].cuts[0], (Cut{1, 2, "manual", "cut"}));
    EXPECT_DOUBLE_EQ(plan.duration, 19);
    EXPECT_DOUBLE_EQ(plan.removed, 1);
}

TEST(EditPlan, MissingTakesAreLeftOutAndAnEditWithoutClipsIsItsVoiceOvers)
{
    auto empty = std::make_shared<Take>();
    empty->id = "empty";
    auto endless = std::make_shared<Take>();
    endless->id = "endless";
    endless->duration = std::numeric_limits<double>::infinity();
    const TakesById takes = {{"a", readingTake("a")}, {"empty", empty}, {"endless", endless}};

    const EditPlan some = buildEditPlan(editOf({"gone", "a", "empty", "endless", "a"}), takes);
    ASSERT_EQ(some.clips.size(), 2U);
    EXPECT_EQ(some.clips[0].clipIndex, 1U);
    EXPECT_EQ(some.clips[1].clipIndex, 4U);
    EXPECT_DOUBLE_EQ(some.clips[1].offset, some.clips[0].length);

    Project voiceOnly = editOf({"gone", "empty"});
    EXPECT_DOUBLE_EQ(buildEditPlan(voiceOnly, takes).duration, 0);
    voiceOnly.voiceovers = {{"v1", "", "Hello there.", "me", 1, 2, 3, {}},
                            {"v2", "", "Second line here.", "me", 1, 10, 2, {}}};
    voiceOnly.overlays = {{"o", "", "image", "", 4, 9, "full"}};
    const EditPlan plan = buildEditPlan(voiceOnly, takes);
    EXPECT_TRUE(plan.clips.empty());
    EXPECT_DOUBLE_EQ(plan.duration, 13);
    EXPECT_DOUBLE_EQ(plan.removed, 0);
    ASSERT_EQ(plan.captions.size(), 2U);
    EXPECT_EQ(plan.captions[0].text, "Hello there.");
    EXPECT_FALSE(locateInPlan(plan, 1).has_value());

    // With a clip, voice-over lines beyond it do not lengthen the edit.
    Project mixed = editOf({"a"});
    mixed.voiceovers = voiceOnly.voiceovers;
    mixed.voiceovers[1].start = 500;
    EXPECT_LT(buildEditPlan(mixed, takes).duration, 20);
}

TEST(EditPlan, AnalysisIsRememberedUntilTheTakeRecordIsReplaced)
{
    TakesById takes = {{"a", readingTake("a")}, {"b", readingTake("b")}};
    Project edit = editOf({"a", "b", "a"});
    TakeAnalysisCache cache;
    const EditPlan first = buildEditPlan(edit, takes, cache);
    EXPECT_EQ(cache.analysesMade(), 2U);

    edit.clips[0].manualCuts.push_back({1, 2});
    edit.clips[1].restored.push_back(cutKey(first.clips[1].found[0].cut));
    edit.cleanup.pauses = false;
    const EditPlan toggled = buildEditPlan(edit, takes, cache);
    EXPECT_EQ(cache.analysesMade(), 2U);
    EXPECT_EQ(toggled, buildEditPlan(edit, takes)); // remembered or not, the same plan

    auto replaced = std::make_shared<Take>(*takes["b"]);
    replaced->timeline.words.push_back({"uh", 18});
    takes["b"] = replaced;
    const EditPlan again = buildEditPlan(edit, takes, cache);
    EXPECT_EQ(cache.analysesMade(), 3U);
    EXPECT_EQ(again.clips[1].found.size(), first.clips[1].found.size() + 1);

    takes.erase("a");
    cache.keepOnly(takes);
    EXPECT_EQ(cache.size(), 1U);
}

// The plan's promises over many random takes and edits: kept and removed time add up to the
// takes' time, edit → take → edit returns where it started, and captions run in order without
// overlapping, inside the edit.
TEST(EditPlan, KeepsItsPromisesOverRandomTakes)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        TakesById takes;
        double total = 0;
        Project edit;
        edit.id = "e";
        for (int t = 0; t < 3; ++t) {
            auto take = std::make_shared<Take>(*readingTake("t" + std::to_string(t)));
            take->duration = 5 + 30 * unit(random);
            take->timeline.words.clear();
            take->timeline.cursor = {{0, 0}};
            double time = 0;
            for (int w = 0; w < 60; ++w) {
                time += 0.05 + 0.6 * unit(random);
                const bool filler = unit(random) < 0.15;
                take->timeline.words.push_back({filler ? "um" : "word", time});
                const auto position = static_cast<std::int64_t>(unit(random) < 0.1 ? w / 2 : w);
                take->timeline.cursor.push_back({time, position});
            }
            take->timeline.rms.clear();
            for (int k = 0; k * 0.1 < take->duration; ++k) {
                take->timeline.rms.push_back(unit(random) < 0.3 ? 0.0005 : 0.2);
            }
            takes["t" + std::to_string(t)] = take;
            total += take->duration;
            Clip clip{"c" + std::to_string(t), take->id, {}, {}, {}, {}};
            clip.manualCuts.push_back(
                {take->duration * unit(random), take->duration * unit(random)});
            edit.clips.push_back(clip);
        }
        const EditPlan plan = buildEditPlan(edit, takes);
        EXPECT_NEAR(plan.duration + plan.removed, total, 1e-6);

        for (const PlanClip& clip : plan.clips) {
            for (const TimeSpan& seg : clip.segs()) {
                EXPECT_GT(seg.end, seg.start);
                for (double f : {0.05, 0.5, 0.95}) {
                    const double source = seg.start + f * (seg.end - seg.start);
                    const std::optional<double> x = clip.kept.sourceToEdit(source);
                    ASSERT_TRUE(x.has_value());
                    const std::optional<PlanMoment> moment = locateInPlan(plan, clip.offset + *x);
                    ASSERT_TRUE(moment.has_value());
                    EXPECT_NEAR(moment->source, source, 1e-6);
                }
            }
        }
        for (std::size_t k = 0; k < plan.captions.size(); ++k) {
            const Caption& caption = plan.captions[k];
            EXPECT_LT(caption.start, caption.end);
            EXPECT_GE(caption.start, -1e-9);
            EXPECT_LE(caption.end, plan.duration + 1e-9);
            if (k > 0) {
                EXPECT_LE(plan.captions[k - 1].end, caption.start + 1e-9);
            }
        }
        for (double t = -1; t < plan.duration + 1; t += 0.37) {
            const Caption* found = captionAt(plan, t);
            const Caption* walked = nullptr;
            for (const Caption& caption : plan.captions) {
                if (caption.start <= t && t < caption.end) {
                    walked = &caption;
                    break;
                }
            }
            EXPECT_EQ(found, walked);
        }
    }
}

TEST(TimeMapping, BinarySearchAnswersAsTheWalkDoes)
{
    const std::vector<TimeSpan> segments = {{1, 2}, {3, 5}, {5.5, 6}};
    const KeptSegments kept(segments);
    EXPECT_DOUBLE_EQ(kept.length(), 3.5);
    for (double t = -0.5; t < 7; t += 0.25) {
        SCOPED_TRACE(t);
        EXPECT_EQ(kept.sourceToEdit(t), sourceToEdit(segments, t));
        EXPECT_EQ(kept.sourceToEditClamped(t), sourceToEditClamped(segments, t));
        EXPECT_EQ(kept.editToSource(t), editToSource(segments, t));
    }
    EXPECT_EQ(sourceToEdit(segments, 2.5), std::nullopt); // in a cut
    EXPECT_EQ(sourceToEditClamped(segments, 2.5), 1);     // where the cut was
    EXPECT_EQ(sourceToEditClamped(segments, 9), 3.5);     // past the end
    EXPECT_EQ(editToSource(segments, 9), (SourceMoment{6, 2}));
    EXPECT_EQ(editToSource({}, 1), std::nullopt);
}

TEST(LocateInPlan, FindsTheClipAndTheMomentOfItsTake)
{
    EditPlan plan;
    PlanClip a;
    a.kept = KeptSegments({{0, 2}, {4, 6}});
    a.length = 4;
    PlanClip b;
    b.kept = KeptSegments({{10, 13}});
    b.offset = 4;
    b.length = 3;
    PlanClip nothing; // a clip that keeps nothing
    nothing.offset = 7;
    plan.clips = {a, b, nothing};
    plan.clipEnds = {4, 7, 7};
    plan.duration = 7;

    struct Case {
        double t;
        std::size_t clip;
        double source;
        std::optional<std::size_t> segment;
    };
    const Case cases[] = {
        {-1, 0, 0, 0},
        {0, 0, 0, 0},
        {2, 0, 4, 1},
        {3.5, 0, 5.5, 1},
        {4, 1, 10, 0},
        {6.9, 1, 12.9, 0},
        {7, 2, 0, std::nullopt},
        {50, 2, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const std::optional<PlanMoment> moment = locateInPlan(plan, c.t);
        ASSERT_TRUE(moment.has_value());
        EXPECT_EQ(moment->clip, c.clip);
        EXPECT_EQ(moment->entry, &plan.clips[c.clip]);
        EXPECT_NEAR(moment->source, c.source, 1e-12);
        EXPECT_EQ(moment->segment, c.segment);
    }
}

} // namespace
} // namespace tellwave
