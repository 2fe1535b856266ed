#include "clirunner.h"
#include "mediaprobe.h"
#include "studio/studiodatabase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace tellwave::cli {
namespace {

namespace fs = std::filesystem;
using tellwave::testing::quoted;
using tellwave::testing::runShell;
using testing::run;

// Pink noise switched on and off at random every 0.1 s: it matches itself at one lag only.
const std::string kSound =
    "-f lavfi -i \"anoisesrc=color=pink:sample_rate=44100:duration=12:seed=3:nb_samples=4410,"
    "volume=volume='0.05+0.5*gt(random(0)\\,0.5)':eval=frame\" ";

class SoundCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("tellwave-cli-sound-" + std::to_string(getpid()));
        fs::create_directories(s_dir);
        const auto ffmpeg = [](const std::string& arguments) {
            return runShell("ffmpeg -nostdin -v error -y " + arguments).status == 0;
        };
        s_ready = tellwave::testing::haveFfmpegTools() &&
                  ffmpeg(kSound + quoted(s_dir / "a.wav")) &&
                  ffmpeg("-i " + quoted(s_dir / "a.wav") + " -af adelay=2500 " +
                         quoted(s_dir / "b.wav")) &&
                  ffmpeg("-f lavfi -i sine=frequency=500:duration=12 " + quoted(s_dir / "c.wav")) &&
                  ffmpeg("-f lavfi -i testsrc2=size=64x48:rate=5:duration=12 -i " +
                         quoted(s_dir / "a.wav") + " -c:v libx264 -c:a aac -shortest " +
                         quoted(s_dir / "take.mp4")) &&
                  ffmpeg("-f lavfi -i testsrc2=size=96x64:rate=5:duration=12 -i " +
                         quoted(s_dir / "b.wav") + " -c:v libx264 -c:a aac -shortest " +
                         quoted(s_dir / "camera.mp4"));
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    static inline fs::path s_dir;
    static inline bool s_ready = false;
};

TEST_F(SoundCommands, VoiceListsTheChainAndRefusesBadArguments)
{
    const auto natural = run({"voice", "--preset", "off", "--denoise", "--no-gate"});
    ASSERT_EQ(natural.status, 0) << natural.err;
    EXPECT_EQ(nlohmann::json::parse(natural.out),
              nlohmann::json::parse(R"({"nodes":[{"type":"highpass","frequency":100.0},
                                                 {"type":"lowpass","frequency":12000.0}]})"));
    const struct {
        std::vector<std::string> args;
        std::string says;
    } refused[] = {
        {{"voice", "--preset", "loud"}, "A preset is off, natural, broadcast or warm, not loud.\n"},
        {{"voice", "--in", "x.wav"}, "--in and --out go together.\n"},
        {{"voice", "--in", "/no/such.wav", "--out", "/tmp/x.wav"}, ""},
        {{"align", "one.wav"}, "align needs two files: FILE_A FILE_B.\n"},
        {{"align", "/no/a.wav", "/no/b.wav"}, ""},
        {{"studio", "takes", "--take", "t"}, "--take and --file go with studio add-angle.\n"},
        {{"studio", "add-angle", "--take", "t"}, "--take and --file go with studio add-angle.\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const auto outcome = run(c.args);
        EXPECT_EQ(outcome.status, 1);
        if (!c.says.empty()) {
            EXPECT_EQ(outcome.err, c.says);
        }
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line";
    }
}

TEST_F(SoundCommands, AlignsFilesOrSaysNull)
{
    if (!s_ready) {
        GTEST_SKIP() << "ffmpeg is needed to make the files";
    }
    const auto found = run({"align", (s_dir / "a.wav").string(), (s_dir / "b.wav").string()});
    ASSERT_EQ(found.status, 0) << found.err;
    const auto value = nlohmann::json::parse(found.out);
    EXPECT_DOUBLE_EQ(value["offset"].get<double>(), 2.5);
    EXPECT_GE(value["confidence"].get<double>(), 0.9);
    const auto none = run({"align", (s_dir / "a.wav").string(), (s_dir / "c.wav").string()});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "null\n");
}

TEST_F(SoundCommands, VoiceRendersAFileAtItsRate)
{
    if (!s_ready) {
        GTEST_SKIP() << "ffmpeg is needed to make the files";
    }
    const fs::path out = s_dir / "clean.wav";
    const auto rendered = run({"voice", "--preset", "broadcast", "--denoise", "--normalize", "--in",
                               (s_dir / "a.wav").string(), "--out", out.string()});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const auto probe = runShell("ffprobe -v error -show_entries stream=codec_name,sample_rate "
                                "-of csv=p=0 " +
                                quoted(out));
    EXPECT_EQ(probe.output, "pcm_s16le,44100\n");
}

TEST_F(SoundCommands, StudioAddAngleLinesUpAndPrintsTheAngle)
{
    if (!s_ready) {
        GTEST_SKIP() << "ffmpeg is needed to make the files";
    }
    const fs::path studio = s_dir / "studio";
    {
        StudioDatabase::Options options;
        options.folder = studio;
        StudioDatabase db(options);
        Take take;
        take.id = "take-1";
        take.status = Take::kReady;
        ASSERT_TRUE(db.putTake(take));
        StoredFile main;
        main.id = "take-1";
        main.name = "take";
        main.type = "video/mp4";
        ASSERT_TRUE(db.importFile(main, s_dir / "take.mp4"));
    }
    const auto added = run({"studio", "add-angle", "--studio", studio.string(), "--take", "take-1",
                            "--file", (s_dir / "camera.mp4").string()});
    ASSERT_EQ(added.status, 0) << added.err;
    const auto value = nlohmann::json::parse(added.out);
    EXPECT_EQ(value["angle"]["name"], "camera.mp4");
    EXPECT_EQ(value["angle"]["synced"], "sound");
    EXPECT_NEAR(value["angle"]["offset"].get<double>(), 2.5, 0.01);
    EXPECT_EQ(value["angle"]["width"], 96);
    EXPECT_EQ(value["message"], "Camera 2 added and lined up by its sound. Use + Add on the "
                                "Layout track to cut to it.");
    const auto notVideo = run({"studio", "add-angle", "--studio", studio.string(), "--take",
                               "take-1", "--file", (s_dir / "a.wav").string()});
    EXPECT_EQ(notVideo.status, 1);
    EXPECT_EQ(notVideo.err, "That file doesn’t play as a video here. Try an MP4.\n");
}

} // namespace
} // namespace tellwave::cli
