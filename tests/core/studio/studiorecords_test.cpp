#include "studio/studiorecords.h"
#include "util/storedjson.h"

#include <gtest/gtest.h>

#include <limits>

namespace tellwave {
namespace {

nlohmann::json parsed(const char* text)
{
    auto value = parseStoredJson(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(nlohmann::json());
}

TEST(StudioRecords, ReadTakesLeniently)
{
    auto value = parsed(R"({
        "id": "t1", "title": 7, "createdAt": 18446744073709551615, "duration": -3, "width": 0,
        "height": 0, "size": 0, "status": "weird",
        "timeline": {"duration": 2.5, "words": [{"w": "hi", "t": 0.5}, {"w": 3}, "x"],
                     "levels": {"step": 0, "rms": [0.1, "loud", 0.3]},
                     "cursor": [[0, 1], [1.5, 4], [1], [2, "x"], [3, 18446744073709551615]]},
        "screen": {"mime": "video/webm", "sound": true},
        "angles": [{"id": "a", "synced": "clock", "camera": 2}, {"name": "no id"}],
        "extra": {"kept": false}
    })");
    // Values built in memory (or by another reader) may hold infinities and NaN: they read as
    // missing, not as a size or a time.
    const double inf = std::numeric_limits<double>::infinity();
    value["duration"] = inf;
    value["height"] = std::numeric_limits<double>::quiet_NaN();
    value["size"] = -inf;
    value["timeline"]["words"].push_back({{"w", "later"}, {"t", inf}});
    const auto take = takeFromJson(value);
    ASSERT_TRUE(take);
    EXPECT_EQ(take->title, "");
    EXPECT_EQ(take->createdAt, 0);
    EXPECT_EQ(take->duration, 0);
    EXPECT_EQ(take->width, 1280);
    EXPECT_EQ(take->height, 720);
    EXPECT_EQ(take->size, 0);
    EXPECT_EQ(take->status, "ready");
    EXPECT_EQ(take->timeline.words, (std::vector<TimelineWord>{{"hi", 0.5}}));
    EXPECT_EQ(take->timeline.levelStep, 0.1);
    EXPECT_EQ(take->timeline.rms, (std::vector<double>{0.1, 0, 0.3}));
    EXPECT_EQ(take->timeline.cursor, (std::vector<CursorMark>{{0, 1}, {1.5, 4}}));
    ASSERT_TRUE(take->screen);
    EXPECT_EQ(take->screen->width, 1920);
    EXPECT_TRUE(take->screen->sound);
    EXPECT_EQ(take->camera, true);
    ASSERT_EQ(take->angles.size(), 1U);
    EXPECT_EQ(take->angles[0].synced, "clock");
    EXPECT_EQ(take->angles[0].camera, 2);

    for (const char* unusable : {R"([])", R"({"title":"no id"})", R"({"id":""})", R"("t")"}) {
        SCOPED_TRACE(unusable);
        EXPECT_FALSE(takeFromJson(parsed(unusable)));
    }
}

TEST(StudioRecords, WriteWhatTheyRead)
{
    Take take;
    take.id = "t1";
    take.title = "Intro";
    take.scriptBody = "Hello [beat] world";
    take.createdAt = 1'700'000'000'000;
    take.duration = 12.5;
    take.mime = "video/mp4";
    take.size = 123456;
    take.status = Take::kReady;
    take.timeline = {12.5, {{"hello", 0.4}}, 0.1, {0.1, 0.2}, {{0, 0}, {0.5, 1}}};
    take.thumb = "data:image/jpeg;base64,AAAA";
    take.screen = TakeScreen{"video/webm", 2560, 1440, 99, true};
    take.camera = false;
    Angle angle;
    angle.id = "a";
    angle.name = "Camera 2";
    angle.camera = 2;
    take.angles = {angle};
    EXPECT_EQ(takeFromJson(takeToJson(take)), take);

    Project project;
    project.id = "p1";
    project.title = "Edit";
    project.clips = {Clip{"c", "t1", {{1, 2}}, {"filler:3"}, nlohmann::json::array(), "auto"}};
    project.overlays = {Overlay{"o", "f", "video", "b.mp4", 1, 2, "pip"}};
    project.music = Music{"m", "tune.mp3", 0.4};
    project.voiceovers = {VoiceOver{"v", "f2", "Hi", "me", 1.1, 0, 2, "Ann"}};
    project.bubble = Bubble{};
    project.screen = ScreenFit{"fill", false};
    EXPECT_EQ(projectFromJson(projectToJson(project)), project);

    StoredFile file{"t1:screen", "take", "video/webm", "f-1.media", 42, std::nullopt};
    EXPECT_EQ(storedFileFromJson(storedFileToJson(file)), file);
}

TEST(StudioRecords, ReadEditsWithTheirDefaults)
{
    const auto project = projectFromJson(parsed(R"({"id":"p","aspect":"4:3",
        "audio":{"preset":"loud"},"music":{"volume":7},"clips":[{"takeId":"t"},5]})"));
    ASSERT_TRUE(project);
    EXPECT_EQ(project->aspect, "16:9");
    EXPECT_EQ(project->audio, AudioSettings{});
    EXPECT_EQ(project->music->volume, 1);
    EXPECT_EQ(project->clips.size(), 1U);
    EXPECT_TRUE(project->voiceovers.empty());
    EXPECT_FALSE(project->bubble);
}

} // namespace
} // namespace tellwave
