#include "clirunner.h"
#include "command.h"
#include "mediaprobe.h"
#include "speech/decoders.h"
#include "studio/studiodatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

namespace tellwave::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tellwave::testing::decodeProblems;
using tellwave::testing::quoted;
using tellwave::testing::runShell;
using tellwave::testing::streamSeconds;
using testing::Outcome;
using testing::run;

class RecordCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tellwave::testing::haveFfmpegTools()) {
            GTEST_SKIP() << "ffmpeg and ffprobe are needed to make and read recordings";
        }
        m_folder = fs::temp_directory_path() /
                   ("tellwave-record-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_studio = m_folder / "studio";
        m_script = m_folder / "script.txt";
        std::ofstream(m_script) << "Welcome to the studio.\nThis is the second line.\n";
    }

    void TearDown() override { fs::remove_all(m_folder); }

    fs::path make(const std::string& name, const std::string& arguments)
    {
        const fs::path file = m_folder / name;
        const auto made = runShell("ffmpeg -nostdin -v error " + arguments + " " + quoted(file));
        EXPECT_EQ(made.status, 0) << made.output;
        return file;
    }

    std::vector<Take> takes()
    {
        StudioDatabase::Options options;
        options.folder = m_studio;
        StudioDatabase studio(options);
        auto list = studio.listTakes();
        return list ? list.value().items : std::vector<Take>{};
    }

    std::optional<Take> take(const std::string& id)
    {
        StudioDatabase::Options options;
        options.folder = m_studio;
        StudioDatabase studio(options);
        auto found = studio.getTake(id);
        return found ? found.value() : std::nullopt;
    }

    fs::path mediaOf(const std::string& fileId)
    {
        StudioDatabase::Options options;
        options.folder = m_studio;
        StudioDatabase studio(options);
        const auto file = studio.getFile(fileId);
        return file && file.value() ? m_studio / "media" / file.value()->media : fs::path();
    }

    fs::path m_folder;
    fs::path m_studio;
    fs::path m_script;
};

std::string integrityOf(const fs::path& database)
{
    sqlite3* db = nullptr;
    std::string answer;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            answer += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return answer;
}

TEST_F(RecordCommandTest, KilledMidTakeItsRecordingIsRecoveredToWithinTwoSeconds)
{
    const fs::path wav = make("voice.wav", "-f lavfi -i 'sine=frequency=300:duration=20'");
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execl(TELLWAVE_CLI_PATH, "tellwave-cli", "record", "--studio", m_studio.c_str(), "--script",
              m_script.c_str(), "--camera", "lavfi:testsrc2=size=320x240:rate=30", "--microphone",
              ("wav:" + wav.string()).c_str(), "--seconds", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The take's row is stored the moment recording begins.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (takes().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    const auto began = std::chrono::steady_clock::now();
    ASSERT_FALSE(takes().empty()) << "the recording never began";
    std::mt19937 chance(std::random_device{}());
    const auto wait =
        std::chrono::milliseconds(std::uniform_int_distribution<int>(1500, 4500)(chance));
    std::this_thread::sleep_until(began + wait);
    const double killedAt =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    SCOPED_TRACE("killed " + std::to_string(killedAt) + " s into the take");

    const std::vector<Take> left = takes();
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0].status, Take::kRecording);
    const Outcome recovered = run({"studio", "recover", "--all", "--studio", m_studio});
    ASSERT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_EQ(integrityOf(m_studio / StudioDatabase::kFileName), "ok");
    const std::vector<Take> after = takes();
    ASSERT_EQ(after.size(), 1U);
    EXPECT_EQ(after[0].status, Take::kReady);
    EXPECT_EQ(after[0].title, "Welcome to the studio. (recovered)");
    const fs::path media = mediaOf(after[0].id);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(media)), after[0].size);
    EXPECT_EQ(decodeProblems(media), "");
    const double video = streamSeconds(media, "v:0").value_or(0);
    const double sound = streamSeconds(media, "a:0").value_or(0);
    EXPECT_GE(video, killedAt - 2.0);
    EXPECT_LE(video, killedAt + 0.5);
    EXPECT_GE(sound, killedAt - 2.0);
    // Its duration is the media's, not that of the record last saved seconds before.
    EXPECT_NEAR(after[0].duration, video, 0.2);
    EXPECT_NEAR(take(after[0].id)->timeline.rms.size(), after[0].duration * 10, 2);
}

TEST_F(RecordCommandTest, RecordsForTheTakeTimeAskedLeavingPausesOut)
{
    const fs::path wav = make("voice.wav", "-f lavfi -i 'sine=frequency=300:duration=5'");
    const Outcome outcome =
        run({"record", "--studio", m_studio, "--script", m_script, "--title", "Paused take",
             "--camera", "lavfi:testsrc2=size=320x240:rate=30", "--microphone",
             "wav:" + wav.string(), "--seconds", "2", "--pause-at", "0.5", "--resume-at", "1.5"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto take = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(take["status"], "ready");
    EXPECT_EQ(take["title"], "Paused take");
    EXPECT_NEAR(take["duration"].get<double>(), 2.0, 0.15);
    const fs::path media = mediaOf(take["id"]);
    EXPECT_EQ(decodeProblems(media), "");
    EXPECT_NEAR(streamSeconds(media, "v:0").value_or(0), 2.0, 0.2);
}

TEST_F(RecordCommandTest, HeardWordsKeepTheirTimesOnTheRecordingsSampleClock)
{
    if (!systemEngineAvailable() || runShell("command -v flite").status != 0) {
        GTEST_SKIP() << "needs flite and the system speech engine";
    }
    const std::string text = "Welcome to the studio. Today we record a short take about the "
                             "garden and the river behind the old mill.";
    std::ofstream(m_script) << text << "\n";
    const fs::path reading = m_folder / "reading.wav";
    ASSERT_EQ(runShell("flite -t '" + text + "' -o " + quoted(reading)).status, 0);
    // The same engine on the file itself gives each word's time in the reading.
    const Outcome heard = run({"transcribe", "--audio", reading.string(), "--engine", "system",
                               "--script", m_script.string()});
    ASSERT_EQ(heard.status, 0) << heard.err;
    const auto reference = nlohmann::json::parse(heard.out)["words"];
    ASSERT_GT(reference.size(), 10U);

    // A second's pause from 2.5 s: what is said then is not recorded, and later words move a
    // second earlier in the take.
    const Outcome outcome = run({"record", "--studio", m_studio, "--script", m_script,
                                 "--microphone", "wav:" + reading.string(), "--follow", "system",
                                 "--seconds", "6", "--pause-at", "2.5", "--resume-at", "3.5"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto take = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(take["mime"], "audio/webm;codecs=opus");
    const auto& words = take["timeline"]["words"];
    ASSERT_GT(words.size(), 8U);
    int compared = 0;
    for (const auto& word : words) {
        const double t = word["t"];
        // The reference word of the same text nearest in time, before or after the pause.
        double best = 1e9;
        for (const auto& ref : reference) {
            if (ref["w"] != word["w"]) {
                continue;
            }
            const double at = ref["t"];
            const double inTake = at < 2.5 ? at : at - 1.0;
            best = std::min(best, std::fabs(inTake - t));
        }
        SCOPED_TRACE(word.dump());
        EXPECT_LT(best, 0.15);
        ++compared;
    }
    EXPECT_GT(compared, 8);
    // Words said during the pause are not in the take.
    for (const auto& ref : reference) {
        if (ref["t"].get<double>() > 2.7 && ref["t"].get<double>() < 3.3) {
            for (const auto& word : words) {
                EXPECT_FALSE(word["w"] == ref["w"] &&
                             std::fabs(word["t"].get<double>() - 2.5) < 0.2)
                    << ref.dump();
            }
        }
    }
}

TEST_F(RecordCommandTest, RefusesWhatItCantRecord)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string script = m_script.string();
    const Case cases[] = {
        {{"--script", script, "--camera", "lavfi:testsrc2"},
         "record needs --seconds, more than 0 and at most a day."},
        {{"--script", script, "--seconds", "2"},
         "record needs --camera, --microphone or --screen."},
        {{"--script", script, "--seconds", "2", "--microphone", "pulse:", "--pause-at", "1"},
         "Each --pause-at needs a --resume-at."},
        {{"--script", script, "--seconds", "2", "--microphone", "pulse:", "--pause-at", "1",
          "--resume-at", "0.5"},
         "Pauses go in order, each resumed after it began."},
        {{"--script", script, "--seconds", "2", "--microphone", "pulse:", "--follow", "ears"},
         "--follow is none, system or sherpa."},
        {{"--script", script, "--seconds", "2", "--camera", "webcam"},
         "A camera is lavfi:GRAPH, not webcam."},
        {{"--seconds", "2", "--camera", "lavfi:testsrc2"}, "record needs --script FILE."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"record", "--studio", m_studio.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.message + "\n");
    }
    EXPECT_TRUE(takes().empty());
}

TEST_F(RecordCommandTest, AddTakeStoresARecordingWithItsScreenAsAReadyTake)
{
    const fs::path camera =
        make("camera.mp4", "-f lavfi -i testsrc2=size=320x240:rate=30:duration=2 -f lavfi -i "
                           "sine=frequency=440:duration=2 -c:v libx264 -c:a aac -shortest");
    const fs::path screen =
        make("screen.webm", "-f lavfi -i testsrc=size=640x360:rate=15:duration=2 -c:v libvpx-vp9");
    const Outcome outcome = run({"studio", "add-take", "--studio", m_studio, "--media", camera,
                                 "--screen", screen, "--script", m_script, "--title", "Added"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto take = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(take["status"], "ready");
    EXPECT_EQ(take["title"], "Added");
    EXPECT_TRUE(take["mime"].get<std::string>().starts_with("video/mp4;codecs=avc1.6400"))
        << take["mime"];
    EXPECT_TRUE(take["mime"].get<std::string>().ends_with(",mp4a.40.2"));
    EXPECT_NEAR(take["duration"].get<double>(), 2.0, 0.1);
    EXPECT_EQ(take["width"], 320);
    EXPECT_EQ(take["size"], static_cast<std::int64_t>(fs::file_size(camera)));
    EXPECT_EQ(take["camera"], true);
    EXPECT_EQ(take["screen"]["mime"], "video/webm;codecs=vp9");
    EXPECT_EQ(take["screen"]["width"], 640);
    EXPECT_EQ(take["screen"]["sound"], false);
    EXPECT_EQ(take["screen"]["size"], static_cast<std::int64_t>(fs::file_size(screen)));
    const auto& timeline = take["timeline"];
    EXPECT_EQ(timeline["words"], nlohmann::json::array());
    EXPECT_EQ(timeline["cursor"], nlohmann::json::parse("[[0.0,0]]"));
    // The tone's level, a tenth of a second at a time.
    ASSERT_NEAR(timeline["levels"]["rms"].size(), 20U, 1U);
    EXPECT_NEAR(timeline["levels"]["rms"][10].get<double>(), 0.125 / std::sqrt(2.0), 0.01);

    const Outcome shown = run({"studio", "take", take["id"], "--studio", m_studio});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(nlohmann::json::parse(shown.out), take);
    EXPECT_EQ(runShell("cmp " + quoted(camera) + " " + quoted(mediaOf(take["id"]))).status, 0);
}

TEST_F(RecordCommandTest, AddTakeKeepsTheTimelineItIsGiven)
{
    const fs::path sound = make("voice.m4a", "-f lavfi -i sine=frequency=440:duration=1 -c:a aac");
    const fs::path timeline = m_folder / "timeline.json";
    std::ofstream(timeline) << R"({"duration":1.0,"words":[{"w":"Welcome","t":0.2}],)"
                               R"("levels":{"step":0.1,"rms":[0.5]},"cursor":[[0.0,3]]})";
    const Outcome outcome = run({"studio", "add-take", "--studio", m_studio, "--media", sound,
                                 "--script", m_script, "--timeline", timeline});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto take = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(take["mime"], "audio/mp4;codecs=mp4a.40.2");
    EXPECT_EQ(take["title"], "voice");
    EXPECT_EQ(take["timeline"]["words"][0]["w"], "Welcome");
    EXPECT_EQ(take["timeline"]["cursor"], nlohmann::json::parse("[[0.0,3]]"));
}

TEST_F(RecordCommandTest, AddTakeRefusesFilesOfTheWrongKindAndStoresNothing)
{
    const fs::path fifo = m_folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = m_folder / "folder";
    fs::create_directories(folder);
    const std::string script = m_script.string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--media", folder.string(), "--script", script},
         "Couldn’t use " + folder.string() + " as a recording: it isn’t a file."},
        {{"--media", fifo.string(), "--script", script},
         "Couldn’t use " + fifo.string() + " as a recording: it isn’t a file."},
        {{"--media", "/dev/null", "--script", script},
         "Couldn’t use /dev/null as a recording: it isn’t a file."},
        {{"--media", script, "--script", script, "--screen", fifo.string()},
         "Couldn’t use " + fifo.string() + " as a screen recording: it isn’t a file."},
        {{"--media", (m_folder / "none.mp4").string(), "--script", script},
         "Couldn’t find " + (m_folder / "none.mp4").string() + "."},
        {{"--media", script}, "studio add-take needs --media FILE and --script FILE."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"studio", "add-take", "--studio", m_studio.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.message + "\n");
    }
    // A text file is no recording: one line, and nothing stored.
    const Outcome text =
        run({"studio", "add-take", "--studio", m_studio, "--media", script, "--script", script});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(std::count(text.err.begin(), text.err.end(), '\n'), 1) << text.err;
    EXPECT_TRUE(takes().empty());
}

} // namespace
} // namespace tellwave::cli
