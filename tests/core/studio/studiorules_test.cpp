#include "studio/studiorules.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tellwave {
namespace {

TEST(FormatSize, UsesDecimalUnits)
{
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "1 KB"},
        {-5, "1 KB"},
        {499, "1 KB"},
        {1500, "2 KB"},
        {999'999, "1000 KB"},
        {1'000'000, "1000 KB"},
        {1'000'001, "1 MB"},
        {12'400'000, "12 MB"},
        {1'000'000'000, "1000 MB"},
        {1'500'000'000, "1.5 GB"},
        {3'456'789'012'345, "3456.8 GB"},
        {1'050'000'000, "1.1 GB"},
        {INT64_MAX, "9223372036.9 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatSize(c.bytes), c.text);
    }
}

TEST(DownloadNames, KeepLettersDigitsSpacesHyphensAndUnderscores)
{
    struct Case {
        const char* title;
        const char* base;
    };
    const Case cases[] = {
        {"Launch: take 2!", "Launch take 2"},
        {"  my_video - final  ", "my_video - final"},
        {"?!:/\\", "take"},
        {"", "take"},
        {"Café über", "Caf ber"},
        {"../../etc/passwd", "etcpasswd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(downloadBaseName(c.title), c.base);
    }
    EXPECT_EQ(downloadExtension("video/mp4;codecs=avc1.640028,mp4a.40.2"), "mp4");
    EXPECT_EQ(downloadExtension("audio/mp4"), "m4a");
    EXPECT_EQ(downloadExtension("audio/webm;codecs=opus"), "webm");
    EXPECT_EQ(downloadExtension(""), "webm");
}

TEST(DownloadNames, NameEachFileOfATake)
{
    Take camera;
    camera.id = "t1";
    camera.title = "Intro";
    camera.mime = "video/mp4";
    EXPECT_EQ(downloadItems(camera), (std::vector<DownloadItem>{{"t1", "Intro.mp4"}}));

    Take screenOnly = camera;
    screenOnly.mime = "audio/webm;codecs=opus";
    screenOnly.screen = TakeScreen{"video/webm;codecs=vp9", 1920, 1080, 10, false};
    screenOnly.camera = false;
    EXPECT_EQ(downloadItems(screenOnly),
              (std::vector<DownloadItem>{{"t1:screen", "Intro - screen.webm"},
                                         {"t1", "Intro - voice.webm"}}));
    Take both = screenOnly;
    both.mime = "video/mp4";
    both.camera = true;
    EXPECT_EQ(downloadItems(both)[1].name, "Intro - camera.mp4");
}

TEST(DownloadNames, NumberFurtherCopiesBeforeTheExtension)
{
    EXPECT_EQ(numberedDownloadName("Intro.mp4", 1), "Intro.mp4");
    EXPECT_EQ(numberedDownloadName("Intro.mp4", 2), "Intro (2).mp4");
    EXPECT_EQ(numberedDownloadName("Intro - screen.webm", 3), "Intro - screen (3).webm");
    EXPECT_EQ(numberedDownloadName("notes", 2), "notes (2)");
}

TEST(NewProjectFromTake, PicksTheAspectFromThePictureItShows)
{
    struct Case {
        const char* name;
        int width;
        int height;
        std::optional<TakeScreen> screen;
        const char* aspect;
    };
    const Case cases[] = {
        {"landscape camera", 1920, 1080, std::nullopt, "16:9"},
        {"portrait camera", 1080, 1920, std::nullopt, "9:16"},
        {"square camera", 720, 720, std::nullopt, "16:9"},
        {"portrait camera, landscape screen", 1080, 1920, TakeScreen{"", 1920, 1080, 0, true},
         "16:9"},
        {"landscape camera, portrait screen", 1920, 1080, TakeScreen{"", 1080, 2340, 0, true},
         "9:16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Take take;
        take.id = "take-1";
        take.title = "Demo";
        take.width = c.width;
        take.height = c.height;
        take.screen = c.screen;
        const Project project = newProjectFromTake(take, {"p1", "c1", 1234});
        EXPECT_EQ(project.aspect, c.aspect);
        EXPECT_EQ(project.bubble.has_value(), c.screen.has_value());
        EXPECT_EQ(project.screen.has_value(), c.screen.has_value());
        ASSERT_EQ(project.clips.size(), 1U);
        EXPECT_EQ(project.clips[0].takeId, "take-1");
        EXPECT_EQ(project.title, "Demo");
        EXPECT_EQ(project.updatedAt, 1234);
        EXPECT_TRUE(projectUsesTake(project, "take-1"));
    }
}

TEST(FileIds, NameEveryFileOfATake)
{
    Take take;
    take.id = "t";
    take.angles.resize(2);
    take.angles[0].id = "a1";
    take.angles[1].id = "a2";
    EXPECT_EQ(takeFileIds(take),
              (std::vector<std::string>{"t", "t:screen", "t:angle:a1", "t:angle:a2"}));
}

} // namespace
} // namespace tellwave
