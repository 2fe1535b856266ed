#include "studio/exportschedule.h"
#include "studio/studiorules.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

std::shared_ptr<const Take> takeOf(const std::string& id, double duration,
                                   std::vector<Angle> angles = {})
{
    auto take = std::make_shared<Take>();
    take->id = id;
    take->duration = duration;
    take->timeline.duration = duration;
    take->angles = std::move(angles);
    return take;
}

// Clip 0: a 4 s take with 1–3 s cut out; clip 1: a 1 s take shown from its angle for its first
// half second. A video overlay runs past the end; an image overlay needs no reading.
struct TwoClips {
    TakesById takes;
    Project edit;
    EditPlan plan;

    TwoClips()
    {
        Angle angle;
        angle.id = "x";
        angle.offset = 0.5;
        angle.duration = 10;
        takes = {{"a", takeOf("a", 4)}, {"b", takeOf("b", 1, {angle})}};
        edit.cleanup = {false, false, false};
        edit.clips.push_back({"c0", "a", {{1, 3}}, {}, {}, {}});
        edit.clips.push_back({"c1", "b", {}, {}, {}, {}});
        edit.clips[1].layouts =
            nlohmann::json::parse(R"([{"id":"s","start":0,"end":0.5,"layout":"angle:x"}])");
        edit.overlays.push_back({"o1", "f1", "image", "", 0, 1, "full"});
        edit.overlays.push_back({"o2", "f2", "video", "", 2.5, 1, "pip"});
        plan = buildEditPlan(edit, takes);
    }
};

TEST(ExportSchedule, ListsEachRecordingsTimesInFrameOrder)
{
    const TwoClips fixture;
    ASSERT_NEAR(fixture.plan.duration, 3, 1e-9);
    const ExportSchedule schedule = scheduleExport(fixture.plan, fixture.edit);
    ASSERT_EQ(schedule.frames.size(), 90U);
    ASSERT_EQ(schedule.clips.size(), 2U);

    const ClipSchedule& first = schedule.clips[0];
    EXPECT_EQ(first.firstFrame, 0U);
    EXPECT_EQ(first.endFrame, 60U);
    ASSERT_EQ(first.takeTimes.size(), 60U);
    // Across the cut the take jumps from 1 s to 3 s.
    EXPECT_NEAR(first.takeTimes[29], 29.0 / 30, 1e-9);
    EXPECT_NEAR(first.takeTimes[30], 3.0, 1e-9);
    EXPECT_NEAR(first.takeTimes[59], 3 + 29.0 / 30, 1e-9);
    EXPECT_TRUE(first.angleTimes.empty());

    const ClipSchedule& second = schedule.clips[1];
    EXPECT_EQ(second.firstFrame, 60U);
    EXPECT_EQ(second.endFrame, 90U);
    ASSERT_EQ(second.takeTimes.size(), 30U);
    // The angle is read only for the frames that show it, at its own times.
    ASSERT_TRUE(second.angleTimes.contains("x"));
    const std::vector<double>& angle = second.angleTimes.at("x");
    ASSERT_EQ(angle.size(), 15U);
    EXPECT_NEAR(angle.front(), 0.5, 1e-9);
    EXPECT_NEAR(angle.back(), 0.5 + 14.0 / 30, 1e-9);
    for (std::size_t d = 60; d < 90; ++d) {
        const ScheduledFrame& frame = schedule.frames[d];
        EXPECT_EQ(frame.clip, 1U);
        EXPECT_EQ(frame.angle, d < 75) << d;
        EXPECT_EQ(second.layouts[frame.layout], d < 75 ? "angle:x" : "camera") << d;
    }

    ASSERT_EQ(schedule.videoOverlays.size(), 1U);
    const OverlaySchedule& overlay = schedule.videoOverlays[0];
    EXPECT_EQ(overlay.overlay, 1U);
    EXPECT_EQ(overlay.firstFrame, 75U);
    EXPECT_EQ(overlay.endFrame, 90U);
    ASSERT_EQ(overlay.times.size(), 15U);
    EXPECT_NEAR(overlay.times.front(), 0, 1e-9);
}

TEST(ExportSchedule, AnAngleThatNoLongerCoversTheTimeIsNotRead)
{
    TwoClips fixture;
    Angle shortAngle;
    shortAngle.id = "x";
    shortAngle.offset = -0.2; // the angle starts 0.2 s into the take
    shortAngle.duration = 10;
    fixture.takes["b"] = takeOf("b", 1, {shortAngle});
    fixture.plan = buildEditPlan(fixture.edit, fixture.takes);
    const ExportSchedule schedule = scheduleExport(fixture.plan, fixture.edit);
    const std::vector<double>& angle = schedule.clips[1].angleTimes.at("x");
    EXPECT_EQ(angle.size(), 9U); // take times 0.2 … 0.467
    EXPECT_FALSE(schedule.frames[60].angle);
    EXPECT_TRUE(schedule.frames[66].angle);
}

TEST(ExportSchedule, AnEditWithoutClipsStillHasFrames)
{
    Project edit;
    edit.overlays.push_back({"o", "f", "image", "", 0, 2, "full"});
    const EditPlan plan = buildEditPlan(edit, {});
    const ExportSchedule schedule = scheduleExport(plan, edit);
    EXPECT_EQ(schedule.frames.size(), static_cast<std::size_t>(std::round(plan.duration * 30)));
    for (const ScheduledFrame& frame : schedule.frames) {
        EXPECT_EQ(frame.clip, ScheduledFrame::kNoClip);
    }
    EXPECT_EQ(scheduleExport(EditPlan{}, Project{}).frames.size(), 1U) << "never no frame";
}

TEST(ExportSchedule, FileNamesComeFromTheTitle)
{
    const struct {
        std::string title;
        std::string name;
    } cases[] = {
        {"My talk: part 1!", "My talk part 1"},
        {"  «» ??  ", "Tellwave video"},
        {"", "Tellwave video"},
        {"  Über café  ", "ber caf"},
        {std::string(70, 'a'), std::string(60, 'a')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exportBaseName(c.title, "Tellwave video"), c.name) << c.title;
    }
    EXPECT_EQ(downloadBaseName("!!!"), "take") << "downloads keep their own fallback";
}

} // namespace
} // namespace tellwave
