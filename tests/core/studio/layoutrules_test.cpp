#include "studio/cameracues.h"
#include "studio/framerules.h"
#include "studio/layoutrules.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

using Strings = std::vector<std::string>;

Take cameraTake()
{
    Take take;
    take.id = "t";
    take.duration = 30;
    return take;
}

Take screenTake(bool camera)
{
    Take take = cameraTake();
    take.screen = TakeScreen{};
    take.camera = camera;
    return take;
}

Angle angle(const std::string& id, std::optional<std::int64_t> camera = std::nullopt)
{
    Angle a;
    a.id = id;
    a.camera = camera;
    a.duration = 20;
    return a;
}

TEST(Layouts, OptionsDefaultsAndLabelsFollowTheTake)
{
    Take withAngles = cameraTake();
    withAngles.angles = {angle("x"), angle("y", 5)};
    Take screenOnly = screenTake(false);
    Take both = screenTake(true);
    Project edit;

    EXPECT_EQ(layoutOptions(cameraTake()), Strings{"camera"});
    EXPECT_EQ(layoutOptions(screenOnly), Strings{"screen"});
    EXPECT_EQ(layoutOptions(both), (Strings{"bubble", "screen", "camera"}));
    EXPECT_EQ(layoutOptions(withAngles), (Strings{"camera", "angle:x", "angle:y"}));

    EXPECT_EQ(defaultLayout(cameraTake(), edit), "camera");
    EXPECT_EQ(defaultLayout(screenOnly, edit), "screen");
    EXPECT_EQ(defaultLayout(both, edit), "bubble"); // a missing bubble is shown
    edit.bubble = Bubble{};
    edit.bubble->show = false;
    EXPECT_EQ(defaultLayout(both, edit), "screen");

    struct Case {
        const char* layout;
        const Take* take;
        const char* label;
    };
    const Take plain = cameraTake();
    const Case cases[] = {
        {"bubble", &both, "Screen + camera"}, {"screen", &both, "Screen only"},
        {"camera", &plain, "Camera only"},    {"camera", &withAngles, "Camera 1"},
        {"angle:x", &withAngles, "Camera 2"}, {"angle:y", &withAngles, "Camera 5"},
        {"angle:z", &withAngles, "Camera"},   {"wide", &plain, "Camera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(layoutLabel(c.layout, *c.take), c.label);
    }
}

TEST(Layouts, TheLaterSegmentWinsAndRemovedAnglesAreIgnored)
{
    Take take = screenTake(true);
    take.angles = {angle("a")};
    const Project edit;
    const std::vector<LayoutSegment> segments = {{"1", 0, 10, "screen"},
                                                 {"2", 5, 8, "camera"},
                                                 {"3", 6, 7, "angle:gone"},
                                                 {"4", 9, 12, "angle:a"}};
    struct Case {
        double t;
        const char* layout;
    };
    const Case cases[] = {{0, "screen"},    {5, "camera"},  {6.5, "camera"}, {8, "screen"},
                          {9.5, "angle:a"}, {12, "bubble"}, {-1, "bubble"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(layoutAt(segments, take, edit, c.t), c.layout);
    }
    // As stored: entries without finite times or a layout are left out.
    Clip clip;
    clip.layouts = nlohmann::json::parse(
        R"([{"id":"1","start":0,"end":10,"layout":"screen"},{"start":"x","end":3,"layout":"camera"},
            {"start":0,"end":null,"layout":"camera"},{"start":0,"end":5},7])");
    ASSERT_EQ(clipLayouts(clip).size(), 1U);
    EXPECT_EQ(layoutAt(clip, take, edit, 2), "screen");
}

TEST(CameraCues, AreScreenOrACameraFrom1To9)
{
    struct Case {
        const char* direction;
        std::optional<Shot> shot;
    };
    const Case cases[] = {
        {"[screen]", kScreenShot},
        {"[ Screen ]", kScreenShot},
        {"[cam 2]", 2},
        {"[CAM2]", 2},
        {"[camera  3]", 3},
        {"[Camera 09]", 9},
        {"[cam 10]", std::nullopt},
        {"[cam 0]", std::nullopt},
        {"[cam]", std::nullopt},
        {"[cam 123]", std::nullopt},
        {"[cams 2]", std::nullopt},
        {"[pause]", std::nullopt},
        {"[screen share]", std::nullopt},
        {"cam 4", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        EXPECT_EQ(cameraCueShot(c.direction), c.shot);
    }
    const TokenizedScript script = tokenizeScript("Hello [screen] look here [cam 2] and back");
    const std::vector<CameraCue> cues = cameraCues(script.tokens);
    ASSERT_EQ(cues, (std::vector<CameraCue>{{1, kScreenShot}, {4, 2}}));
    EXPECT_EQ(shotAt(cues, 0), kFirstCamera);
    EXPECT_EQ(shotAt(cues, 1), kFirstCamera); // the cue itself is not yet passed
    EXPECT_EQ(shotAt(cues, 2), kScreenShot);
    EXPECT_EQ(shotAt(cues, 99), 2);
}

TEST(ShotSegments, ShortShotsAreDroppedAndNeighboursJoin)
{
    const std::vector<CameraCue> cues = {{2, kScreenShot}, {5, 1}, {8, kScreenShot}};
    // Screen from 3 s, camera 1 for 0.2 s only at 6 s, screen again, camera at 10 s.
    const std::vector<CursorMark> cursor = {{0, 0}, {3, 3}, {6, 6}, {6.2, 9}, {10, 6}};
    const std::vector<ShotSegment> shots = shotSegments(cues, cursor, 20);
    EXPECT_EQ(shots, (std::vector<ShotSegment>{{0, 3, 1}, {3, 10, kScreenShot}, {10, 20, 1}}));
    EXPECT_TRUE(shotSegments({}, cursor, 20).empty());
    EXPECT_TRUE(shotSegments(cues, {}, 20).empty());
}

TEST(CueLayouts, FollowTheScriptsCuesOnTheTakesRecordings)
{
    Take take = screenTake(true);
    take.scriptBody = "Intro [cam 1] words here [cam 2] more words";
    take.timeline.cursor = {{0, 0}, {4, 3}, {8, 6}};
    // Only camera cues on a screen take: the bubble default already shows the speaker.
    EXPECT_TRUE(cueLayouts(take).empty());

    take.scriptBody = "Intro [screen] words here [cam 2] more words";
    take.angles = {angle("first"), angle("second")};
    EXPECT_EQ(cueLayouts(take), (std::vector<LayoutSegment>{{"cue-0", 0, 4, "camera"},
                                                            {"cue-2", 8, 30, "angle:first"}}));

    take.scriptBody = "Intro [cam 1] words here [screen] more [cam 3] end";
    take.angles = {angle("a", 3), angle("b", 2)};
    take.timeline.cursor = {{0, 0}, {4, 3}, {8, 6}, {12, 8}};
    EXPECT_EQ(cueLayouts(take), (std::vector<LayoutSegment>{{"cue-0", 0, 8, "camera"},
                                                            {"cue-2", 12, 30, "angle:a"}}));

    Take plain = cameraTake();
    plain.scriptBody = take.scriptBody;
    plain.timeline.cursor = take.timeline.cursor;
    EXPECT_TRUE(cueLayouts(plain).empty()); // no such angle, and camera 1 is the default
    plain.scriptBody = "No cues at all";
    EXPECT_TRUE(cueLayouts(plain).empty());
}

TEST(CueLayouts, ReplaceAClipsLayoutsOnlyWhileTheyFollowTheCues)
{
    Take take = screenTake(true);
    take.scriptBody = "Intro [screen] words here [cam 1] more words";
    take.timeline.cursor = {{0, 0}, {4, 3}, {8, 6}};
    Clip clip;
    EXPECT_TRUE(refreshCueLayouts(clip, take));
    EXPECT_EQ(clip.cues, "auto");
    EXPECT_EQ(clipLayouts(clip), cueLayouts(take));
    EXPECT_FALSE(refreshCueLayouts(clip, take)); // already up to date

    clip.cues = "edited";
    clip.layouts = nlohmann::json::array();
    EXPECT_FALSE(refreshCueLayouts(clip, take));
    EXPECT_EQ(clip.layouts, nlohmann::json::array());

    Clip untouched; // no cues and no layouts: nothing to write
    Take plain = cameraTake();
    EXPECT_FALSE(refreshCueLayouts(untouched, plain));
    EXPECT_FALSE(untouched.cues.has_value());
    EXPECT_FALSE(untouched.layouts.has_value());
}

TEST(ChooseVisuals, FillTheFrameByLayoutAndWhatIsThere)
{
    Take take = screenTake(true);
    take.angles = {angle("a")};
    take.angles[0].offset = -5; // the angle's recording covers take time 5 to 25
    Project edit;
    edit.screen = ScreenFit{"fill", true};
    edit.bubble = Bubble{true, "tr", "l", "rounded"};
    const VisualsPresent all{true, true, true};

    const FrameVisuals angleShown = chooseVisuals(&take, edit, "angle:a", all);
    EXPECT_EQ(angleShown.main, VisualSource::Angle);
    EXPECT_FALSE(angleShown.bubble.has_value());

    EXPECT_FALSE(angleCovers(take.angles[0], 4.9));
    EXPECT_TRUE(angleCovers(take.angles[0], 5));
    EXPECT_FALSE(angleCovers(take.angles[0], 25));
    const FrameVisuals before = chooseVisuals(&take, edit, "angle:a", {true, true, false});
    EXPECT_EQ(before.main, VisualSource::Screen);
    EXPECT_EQ(before.mainFit, "cover");
    ASSERT_TRUE(before.bubble.has_value());
    EXPECT_EQ(*before.bubble, (BubbleChoice{VisualSource::Camera, "tr", "l", "rounded"}));

    edit.screen->fit = "fit";
    EXPECT_EQ(chooseVisuals(&take, edit, "screen", all),
              (FrameVisuals{VisualSource::Screen, "contain", std::nullopt}));
    EXPECT_EQ(chooseVisuals(&take, edit, "camera", all),
              (FrameVisuals{VisualSource::Camera, "cover", std::nullopt}));
    // The camera layout without a camera picture shows the screen.
    EXPECT_EQ(chooseVisuals(&take, edit, "camera", {false, true, false}).main,
              VisualSource::Screen);
    // No screen picture: the camera, or nothing.
    EXPECT_EQ(chooseVisuals(&take, edit, "bubble", {true, false, false}).main,
              VisualSource::Camera);
    EXPECT_EQ(chooseVisuals(&take, edit, "bubble", {false, false, false}).main, VisualSource::None);
    EXPECT_EQ(chooseVisuals(nullptr, edit, "angle:a", {true, true, false}).main,
              VisualSource::Camera);
}

TEST(FrameGeometry, BubbleBoxesAndFrameSizes)
{
    EXPECT_EQ(bubbleBox(1920, 1080, Bubble{true, "bl", "l", "circle"}),
              (BubbleBox{{43, 1080 - 389 - 43, 389, 389}, 43}));
    EXPECT_EQ(bubbleBox(1920, 1080, Bubble{true, "tr", "m", "rounded"}),
              (BubbleBox{{1920 - 377 - 43, 43, 377, 281}, 43}));
    EXPECT_EQ(bubbleBox(720, 1280, Bubble{true, "tl", "s", "circle"}),
              (BubbleBox{{29, 29, 130, 130}, 29}));
    EXPECT_EQ(bubbleBox(1280, 720, Bubble{true, "br", "s", "rounded"}).box,
              (PixelBox{1280 - 174 - 29, 720 - 130 - 29, 174, 130}));

    struct Case {
        const char* aspect;
        int quality;
        FrameSize size;
    };
    const Case cases[] = {
        {"16:9", 720, {1280, 720}},  {"16:9", 1080, {1920, 1080}}, {"16:9", 1440, {2560, 1440}},
        {"9:16", 720, {720, 1280}},  {"9:16", 1080, {1080, 1920}}, {"9:16", 1440, {1440, 2560}},
        {"1:1", 1080, {1080, 1080}}, {"16:9", 481, {856, 481}},    {"4:3", 720, {1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.aspect) + " " + std::to_string(c.quality));
        EXPECT_EQ(frameSize(c.aspect, c.quality), c.size);
    }
}

TEST(CaptionGeometry, SitsHigherInTallFramesAndClearsABottomBubble)
{
    const CaptionMetrics wide = captionMetrics(1920, 1080, "bar", std::nullopt);
    EXPECT_EQ(wide.fontSize, 54);
    EXPECT_EQ(wide.weight, 600);
    EXPECT_DOUBLE_EQ(wide.maxWidth, 1920 * 0.84);
    EXPECT_DOUBLE_EQ(wide.firstMiddle(1920, 1080, 1), 1080 - 108);
    EXPECT_DOUBLE_EQ(wide.firstMiddle(1920, 1080, 2), 1080 - 108 - 54 * 1.25);

    const CaptionMetrics tall = captionMetrics(1080, 1920, "bold", std::nullopt);
    EXPECT_EQ(tall.fontSize, 81);
    EXPECT_TRUE(tall.upperCase);
    EXPECT_DOUBLE_EQ(tall.firstMiddle(1080, 1920, 1), 1920 - 1080 * 0.22);

    // Bottom-left circle "m" at 1920 × 1080: 281 wide, 43 margin: 1920 − 2 × (281 + 86).
    const CaptionMetrics beside =
        captionMetrics(1920, 1080, "bar", Bubble{true, "bl", "m", "circle"});
    EXPECT_DOUBLE_EQ(beside.maxWidth, 1186);
    EXPECT_LT(beside.maxWidth, wide.maxWidth);
    // Never narrower than 0.4 of the frame; a top bubble changes nothing.
    EXPECT_DOUBLE_EQ(captionMetrics(1080, 1920, "bar", Bubble{true, "br", "l", "rounded"}).maxWidth,
                     1080 * 0.4);
    EXPECT_DOUBLE_EQ(captionMetrics(1920, 1080, "bar", Bubble{true, "tl", "l", "circle"}).maxWidth,
                     wide.maxWidth);
}

TEST(WrapCaption, FillsLinesToTheMeasuredWidth)
{
    const MeasureText tenEach = [](std::string_view text) { return 10.0 * text.size(); };
    EXPECT_EQ(wrapCaption("one two three four", 90, tenEach),
              (Strings{"one two", "three", "four"}));
    EXPECT_EQ(wrapCaption("one two three four", 180, tenEach), (Strings{"one two three four"}));
    EXPECT_EQ(wrapCaption("a extraordinarily b", 50, tenEach),
              (Strings{"a", "extraordinarily", "b"}));
    EXPECT_EQ(wrapCaption("  spaced   out ", 1000, tenEach), (Strings{"spaced out"}));
    EXPECT_TRUE(wrapCaption("", 100, tenEach).empty());
}

} // namespace
} // namespace tellwave
