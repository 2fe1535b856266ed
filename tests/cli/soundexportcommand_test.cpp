#include "clirunner.h"
#include "command.h"
#include "mediaprobe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

namespace tellwave::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tellwave::testing::quoted;
using tellwave::testing::runShell;
using testing::Outcome;
using testing::run;

bool isEmpty(const fs::path& folder)
{
    return fs::directory_iterator(folder) == fs::directory_iterator();
}

class SoundExportCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tellwave::testing::haveFfmpegTools()) {
            GTEST_SKIP() << "ffmpeg is needed to make the take";
        }
        m_root = fs::temp_directory_path() /
                 ("tellwave-cli-export-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "out");
        std::ofstream(m_root / "script.txt") << "Welcome to the studio.\n";
    }
    void TearDown() override { fs::remove_all(m_root); }

    // A take of `seconds` of tone added through the command line, and the edit opened for it.
    std::string editOfTone(int seconds)
    {
        const fs::path sound = m_root / "voice.m4a";
        EXPECT_EQ(runShell("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=" +
                           std::to_string(seconds) + " -c:a aac " + quoted(sound))
                      .status,
                  0);
        const Outcome added = run({"studio", "add-take", "--studio", studio(), "--media",
                                   sound.string(), "--script", (m_root / "script.txt").string()});
        EXPECT_EQ(added.status, 0) << added.err;
        const auto take = nlohmann::json::parse(added.out, nullptr, false);
        const Outcome opened =
            run({"studio", "open-take", take.value("id", ""), "--studio", studio()});
        EXPECT_EQ(opened.status, 0) << opened.err;
        return nlohmann::json::parse(opened.out, nullptr, false).value("project", "");
    }

    [[nodiscard]] std::string studio() const { return (m_root / "studio").string(); }
    [[nodiscard]] std::string out() const { return (m_root / "out").string(); }

    fs::path m_root;
};

TEST_F(SoundExportCommandTest, ExportsTheSoundAndSaysWhere)
{
    const std::string edit = editOfTone(2);
    const Outcome outcome =
        run({"studio", "export", edit, "--sound", "--to", out(), "--studio", studio()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, ""); // no progress: standard error is not a terminal
    const auto answer = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(answer["file"], (m_root / "out" / "voice.m4a").string());
    EXPECT_EQ(answer["type"], "audio/mp4");
    EXPECT_EQ(answer["bytes"], fs::file_size(m_root / "out" / "voice.m4a"));
    EXPECT_NEAR(answer["duration"].get<double>(), 2, 0.05);
}

TEST_F(SoundExportCommandTest, RefusesWhatItCannotDo)
{
    const std::string edit = editOfTone(1);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"studio", "export", "nope", "--sound", "--to", out()}, "That edit isn’t on this device."},
        {{"studio", "export", edit, "--sound", "--to", out() + "/missing"},
         "Couldn’t save into " + out() + "/missing: No such file or directory."},
        {{"studio", "export", "--sound"},
         "studio export EDIT_ID [--sound] [--quality 720|1080|1440] [--to DIR] [--progress]"},
        {{"studio", "export", edit, "--sound", "--quality", "720"},
         "--quality goes with a video, not --sound."},
        {{"studio", "export", edit, "--sound", "--take", "x"},
         "--take doesn’t go with studio export."},
        {{"studio", "takes", "--sound"}, "--sound goes with studio export."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--studio", studio()});
        testing::expectRefused(run(args), c.message);
    }
    EXPECT_TRUE(isEmpty(m_root / "out"));
}

TEST_F(SoundExportCommandTest, ASignalCancelsAndLeavesNothing)
{
    // Long enough that the export is still running when the signal comes.
    const std::string edit = editOfTone(120);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(TELLWAVE_CLI_PATH, "tellwave-cli", "studio", "export", edit.c_str(), "--sound",
              "--to", out().c_str(), "--studio", studio().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Its part file appears once the export is under way.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (isEmpty(m_root / "out") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(isEmpty(m_root / "out")) << "the export never began";
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(isEmpty(m_root / "out"));
}

} // namespace
} // namespace tellwave::cli
