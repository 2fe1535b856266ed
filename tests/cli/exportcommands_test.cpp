#include "clirunner.h"
#include "command.h"
#include "mediaprobe.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace tellwave::cli {
namespace {

namespace fs = std::filesystem;
using tellwave::testing::quoted;
using tellwave::testing::runShell;
using testing::Outcome;
using testing::run;

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// A five-second camera take with a long pause in its reading, and the edit made of it.
class ExportCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = fs::temp_directory_path() / ("tellwave-export-" + std::to_string(getpid()));
        fs::remove_all(s_folder);
        fs::create_directories(s_folder);
        if (!tellwave::testing::haveFfmpegTools()) {
            return;
        }
        const fs::path media = s_folder / "take.mp4";
        if (runShell("ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x360:rate=30:"
                     "duration=5 -f lavfi -i sine=frequency=300:duration=5 -c:v libx264 "
                     "-c:a aac -shortest " +
                     quoted(media))
                .status != 0) {
            return;
        }
        const fs::path script = s_folder / "script.txt";
        std::ofstream(script) << "Hello there again friend.\n";
        const fs::path timeline = s_folder / "timeline.json";
        std::ofstream(timeline)
            << R"({"duration":5.0,"words":[{"w":"Hello","t":0.2},{"w":"there","t":0.6},)"
               R"({"w":"again","t":3.6},{"w":"friend","t":4.0}],"levels":{"step":0.1,"rms":[]},)"
               R"("cursor":[[0.0,0]]})";
        const Outcome added = run({"studio", "add-take", "--studio", studio().string(), "--media",
                                   media.string(), "--script", script.string(), "--timeline",
                                   timeline.string(), "--title", "My talk: part 1!"});
        if (added.status != 0) {
            return;
        }
        const std::string takeId = nlohmann::json::parse(added.out)["id"];
        s_take = takeId;
        const Outcome opened = run({"studio", "open-take", takeId, "--studio", studio().string()});
        if (opened.status != 0) {
            return;
        }
        s_edit = nlohmann::json::parse(opened.out)["project"];
        const Outcome plan = run({"studio", "plan", s_edit, "--studio", studio().string()});
        s_duration = nlohmann::json::parse(plan.out)["duration"];
    }
    static void TearDownTestSuite() { fs::remove_all(s_folder); }
    void SetUp() override
    {
        if (s_edit.empty()) {
            GTEST_SKIP() << "ffmpeg is needed to make the take";
        }
        m_out = s_folder / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_out);
    }

    static fs::path studio() { return s_folder / "studio"; }
    static std::string probe(const fs::path& file, const std::string& entries)
    {
        return runShell("ffprobe -v error -select_streams v:0 -show_entries " + entries +
                        " -of csv=p=0 " + quoted(file))
            .output;
    }

    static inline fs::path s_folder;
    static inline std::string s_edit;
    static inline std::string s_take;
    static inline double s_duration = 0;
    fs::path m_out;
};

TEST_F(ExportCommandTest, WritesH264InMp4AtThePlansLength)
{
    ASSERT_GT(s_duration, 1.0);
    const auto done = runShell("{ " + std::string(TELLWAVE_CLI_PATH) + " studio export " + s_edit +
                               " --quality 720 --to " + quoted(m_out) + " --studio " +
                               quoted(studio()) + " 2>/dev/null; }");
    ASSERT_EQ(done.status, 0) << done.output;
    const auto answer = nlohmann::json::parse(done.output);
    const fs::path file = answer["file"].get<std::string>();
    EXPECT_EQ(file, m_out / "My talk part 1.mp4");
    EXPECT_EQ(answer["type"], "video/mp4");
    EXPECT_EQ(answer["bytes"], static_cast<std::int64_t>(fs::file_size(file)));
    EXPECT_EQ(filesIn(m_out), std::vector<std::string>{"My talk part 1.mp4"});

    EXPECT_EQ(probe(file, "stream=codec_name,width,height,r_frame_rate"), "h264,1280,720,30/1\n");
    EXPECT_NE(
        runShell("ffprobe -v error -show_entries format=format_name -of csv=p=0 " + quoted(file))
            .output.find("mp4"),
        std::string::npos);
    const auto seconds = tellwave::testing::streamSeconds(file, "v:0");
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(*seconds, s_duration, 1.0 / 30 + 1e-6);
    EXPECT_NEAR(tellwave::testing::pictureCount(file), std::round(s_duration * 30), 1);
    EXPECT_EQ(tellwave::testing::decodeProblems(file), "");
}

// The top-level form: the edit by id or as a file, progress always on standard error, and the
// sound alone.
TEST_F(ExportCommandTest, ExportTakesAnEditByIdOrFromAFile)
{
    const fs::path edit = m_out / "edit.json";
    std::ofstream(edit) << R"({"id":"from-a-file","title":"From a file","aspect":"1:1","clips":[)"
                        << R"({"id":"c1","takeId":")" << s_take << R"("}]})";
    const fs::path out = m_out / "files";
    fs::create_directories(out);
    const auto fromFile =
        runShell("{ " + std::string(TELLWAVE_CLI_PATH) + " export --studio " + quoted(studio()) +
                 " --edit " + quoted(edit) + " --quality 720 --out " + quoted(out) + " 2>" +
                 quoted(m_out / "progress.txt") + "; }");
    ASSERT_EQ(fromFile.status, 0) << fromFile.output;
    ASSERT_TRUE(nlohmann::json::accept(fromFile.output)) << fromFile.output;
    const fs::path video = nlohmann::json::parse(fromFile.output)["file"].get<std::string>();
    EXPECT_EQ(video, out / "From a file.mp4");
    EXPECT_EQ(probe(video, "stream=width,height"), "720,720\n");
    std::ifstream progress(m_out / "progress.txt");
    const std::string lines((std::istreambuf_iterator<char>(progress)), {});
    EXPECT_NE(lines.find("\n{\"progress\":1"), std::string::npos) << lines;

    const auto sound =
        runShell("{ " + std::string(TELLWAVE_CLI_PATH) + " export --studio " + quoted(studio()) +
                 " --edit " + s_edit + " --sound-only --out " + quoted(out) + " 2>/dev/null; }");
    ASSERT_EQ(sound.status, 0) << sound.output;
    ASSERT_TRUE(nlohmann::json::accept(sound.output)) << sound.output;
    const auto answer = nlohmann::json::parse(sound.output);
    EXPECT_EQ(answer["type"], "audio/mp4");
    EXPECT_EQ(answer["file"], (out / "My talk part 1.m4a").string());
    EXPECT_NEAR(answer["duration"].get<double>(), s_duration, 1e-6);

    testing::expectRefused(run({"export", "--studio", studio().string(), "--edit",
                                edit.string() + ".missing.json", "--out", out.string()}),
                           "That edit isn’t on this device.");
    testing::expectRefused(run({"export", "--edit", s_edit}),
                           "export --studio DIR --edit ID|FILE.json [--quality 720|1080|1440] "
                           "[--sound-only] --out FOLDER");
}

TEST_F(ExportCommandTest, RefusesBadRequestsLeavingNothing)
{
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"studio", "export", s_edit, "--quality", "900"}, "--quality is 720, 1080 or 1440."},
        {{"studio", "export", "no-such-edit"}, "That edit isn’t on this device."},
        {{"studio", "export"},
         "studio export EDIT_ID [--sound] [--quality 720|1080|1440] [--to DIR] [--progress]"},
        {{"studio", "takes", "--quality", "720"}, "--quality goes with studio export."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        for (const std::string& extra :
             {std::string("--to"), m_out.string(), std::string("--studio"), studio().string()}) {
            args.push_back(extra);
        }
        testing::expectRefused(run(args), c.message);
    }
    EXPECT_TRUE(filesIn(m_out).empty());
}

TEST_F(ExportCommandTest, InterruptedLeavesNoFileBehind)
{
    // The export runs in a process of its own; once it reports its first frames it is stopped.
    const std::string command = std::string(TELLWAVE_CLI_PATH) + " studio export " + s_edit +
                                " --quality 1440 --progress --to " + quoted(m_out) + " --studio " +
                                quoted(studio());
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        execl("/bin/sh", "sh", "-c", ("exec " + command + " >/dev/null").c_str(), nullptr);
        _exit(127);
    }
    close(errors[1]);
    FILE* progress = fdopen(errors[0], "r");
    std::array<char, 256> line{};
    bool started = false;
    while (std::fgets(line.data(), line.size(), progress) != nullptr) {
        double fraction = 0;
        if (std::sscanf(line.data(), "{\"progress\":%lf", &fraction) == 1 && fraction > 0.01) {
            started = true;
            break;
        }
    }
    kill(child, SIGINT);
    std::string rest;
    while (std::fgets(line.data(), line.size(), progress) != nullptr) {
        rest += line.data();
    }
    std::fclose(progress);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(started);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(rest.find("The export was cancelled."), std::string::npos) << rest;
    EXPECT_TRUE(filesIn(m_out).empty());
}

} // namespace
} // namespace tellwave::cli
