#include "clirunner.h"
#include "command.h"
#include "studio/studiodatabase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace tellwave::cli {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::run;

TEST(TimelineCommand, ReplaysTheCollectorInVirtualTime)
{
    const std::string events = R"({"events":[
        {"at":1000,"heard":["before"]},
        {"at":1000,"start":4},
        {"at":1100,"level":0.5},
        {"at":1500,"heard":["Hello","—","world"],"instants":[1200,null]},
        {"at":1600,"cursor":6},
        {"at":1700,"pause":true},
        {"at":2000,"heard":["lost"]},
        {"at":2000,"snapshot":true},
        {"at":4700,"resume":true},
        {"at":4900,"level":0.25},
        {"at":5000,"stop":true},
        {"at":6000,"snapshot":true}
    ]})";
    const Outcome outcome = run({"timeline", "-"}, events);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The level at 0.1 s fills slot 0 with nothing before it; the next, at 0.9 s of take time,
    // repeats 0.5 across the stall. Paused time counts nowhere.
    const std::string first =
        R"({"duration":0.7,"words":[{"w":"Hello","t":0.2},{"w":"world","t":0.5}],)"
        R"("levels":{"step":0.1,"rms":[0.0,0.5]},"cursor":[[0.0,4],[0.6,6]]})";
    const std::string last =
        R"({"duration":1.0,"words":[{"w":"Hello","t":0.2},{"w":"world","t":0.5}],)"
        R"("levels":{"step":0.1,"rms":[0.0,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.25]},)"
        R"("cursor":[[0.0,4],[0.6,6]]})";
    EXPECT_EQ(outcome.out, R"({"snapshots":[{"at":2000,"timeline":)" + first +
                               R"(},{"at":5000,"timeline":)" + last +
                               R"(},{"at":6000,"timeline":null}],"final":)" + last + "}\n");
}

TEST(TimelineCommand, RefusesEventsItCantRead)
{
    struct Case {
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {"not json", "timeline needs JSON: {\"events\":[…]}."},
        {R"({"events":{}})", "timeline needs {\"events\":[…]}."},
        {R"({"events":[{"start":0}]})", "timeline: event 0 needs \"at\", a time in milliseconds."},
        {R"({"events":[{"at":0,"start":0},{"at":"soon","stop":true}]})",
         "timeline: event 1 needs \"at\", a time in milliseconds."},
        {R"({"events":[{"at":0,"jump":true}]})",
         "timeline: event 0 says none of start, pause, resume, heard, level, cursor, snapshot "
         "or stop."},
        {R"({"events":[3]})", "timeline: event 0 isn’t an object."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome outcome = run({"timeline"}, c.input);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.message + "\n");
    }
}

class StudioCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() /
                 ("tellwave-cli-studio-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "downloads");
    }
    void TearDown() override { fs::remove_all(m_root); }

    [[nodiscard]] std::string studio() const { return (m_root / "studio").string(); }
    [[nodiscard]] std::string downloads() const { return (m_root / "downloads").string(); }

    // A take as the recorder leaves it: "recording" with its pieces, or finished.
    void storeTake(const std::string& id, const std::string& title, bool finished,
                   std::int64_t createdAt)
    {
        StudioDatabase::Options options;
        options.folder = studio();
        StudioDatabase db(options);
        Take take;
        take.id = id;
        take.title = title;
        take.createdAt = createdAt;
        take.mime = "video/webm;codecs=vp8,opus";
        take.status = Take::kRecording;
        ASSERT_TRUE(db.putTake(take));
        ASSERT_TRUE(db.putPiece(id, 0, "webm-"));
        ASSERT_TRUE(db.putPiece(id, 1, id));
        if (finished) {
            ASSERT_TRUE(db.assembleFile(id, take.mime));
            take.status = Take::kReady;
            ASSERT_TRUE(db.putTake(take));
        }
    }

    static nlohmann::json answer(const Outcome& outcome)
    {
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return nlohmann::json::parse(outcome.out, nullptr, false);
    }

    fs::path m_root;
};

TEST_F(StudioCommandTest, ListsRecoversOpensDownloadsAndDeletesTakes)
{
    storeTake("a", "First: take!", true, 100);
    storeTake("b", "Second", false, 200);

    auto list = answer(run({"studio", "takes", "--studio", studio()}));
    ASSERT_EQ(list["takes"].size(), 2U);
    EXPECT_EQ(list["takes"][0]["id"], "b");
    EXPECT_EQ(list["takes"][0]["status"], "recording");
    EXPECT_FALSE(list["takes"][0].contains("timeline"));
    EXPECT_FALSE(list["takes"][0].contains("scriptBody"));
    EXPECT_EQ(list["unreadable"], 0);

    const auto recovered = answer(run({"studio", "recover", "--all", "--studio", studio()}));
    ASSERT_EQ(recovered["recovered"].size(), 1U);
    EXPECT_EQ(recovered["recovered"][0]["title"], "Second (recovered)");
    EXPECT_EQ(recovered["recovered"][0]["size"], 6);
    EXPECT_EQ(answer(run({"studio", "take", "b", "--studio", studio()}))["status"], "ready");

    const auto project = answer(run({"studio", "open-take", "a", "--studio", studio()}));
    EXPECT_EQ(answer(run({"studio", "open-take", "a", "--studio", studio()})), project);

    for (const char* name : {"First take.webm", "First take (2).webm"}) {
        const auto saved =
            answer(run({"studio", "download", "a", "--to", downloads(), "--studio", studio()}));
        ASSERT_EQ(saved["files"].size(), 1U);
        EXPECT_EQ(saved["files"][0], (m_root / "downloads" / name).string());
        std::ifstream in(saved["files"][0].get<std::string>());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "webm-a");
    }

    EXPECT_EQ(answer(run({"studio", "delete", "a", "--studio", studio()}))["deleted"], "a");
    list = answer(run({"studio", "takes", "--studio", studio()}));
    EXPECT_EQ(list["takes"].size(), 1U);
    const Outcome gone = run({"studio", "take", "a", "--studio", studio()});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "That take isn’t on this device.\n");
}

TEST_F(StudioCommandTest, RefusesFoldersOfTheWrongKindWithoutTouchingAnything)
{
    const std::string file = (m_root / "file").string();
    std::ofstream(file) << "x";
    const std::string fifo = (m_root / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    storeTake("a", "Take", true, 1);

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"studio", "takes", "--studio", file},
         "Couldn’t use " + file + " as the studio: it isn’t a folder."},
        {{"studio", "takes", "--studio", fifo},
         "Couldn’t use " + fifo + " as the studio: it isn’t a folder."},
        {{"studio", "download", "a", "--to", file, "--studio", studio()},
         "Couldn’t save into " + file + ": it isn’t a folder."},
        {{"studio", "download", "a", "--to", fifo, "--studio", studio()},
         "Couldn’t save into " + fifo + ": it isn’t a folder."},
        {{"studio", "download", "a", "--to", "/dev/null", "--studio", studio()},
         "Couldn’t save into /dev/null: it isn’t a folder."},
        {{"studio", "download", "a", "--to", file, "--studio", fifo},
         "Couldn’t save into " + file + ": it isn’t a folder."},
        {{"studio", "take", "missing", "--studio", studio()}, "That take isn’t on this device."},
        {{"studio", "takes", "--to", downloads()}, "--to goes with studio download or export."},
        {{"studio", "delete", "--all"}, "--all goes with studio recover."},
        {{"studio", "recover"}, "studio recover ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        testing::expectRefused(run(c.args), c.message);
    }
    EXPECT_FALSE(fs::exists(m_root / "fifo" / "media"));
    EXPECT_TRUE(fs::is_empty(m_root / "downloads"));
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x");
}

} // namespace
} // namespace tellwave::cli
