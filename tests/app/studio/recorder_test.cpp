#include "../../support/mediaprobe.h"
#include "../../support/privatedisplay.h"
#include "../../support/virtualmicrophone.h"
#include "media/takerecorder.h"
#include "prompter/prompterfeed.h"
#include "speech/monotonicclock.h"
#include "speech/windowmicrophone.h"
#include "studio/recordercontroller.h"
#include "studio/studiorecordings.h"
#include "studio/studiostorage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace tellwave {
namespace {

namespace fs = std::filesystem;
using Microphone = testing::VirtualMicrophone;
using testing::waitFor;

constexpr const char* kCamera = "lavfi:testsrc2=size=320x240:rate=30";

/// Lets `ms` of the window's events run.
void run(int ms)
{
    waitFor([] { return false; }, ms);
}

// The recorder as the prompter screen drives it through the window's feed, on the window's one
// microphone (a private PulseAudio daemon's virtual microphone) and a stand-in camera.
class RecorderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Microphone::start("tellwave-recorder"); }
    static void TearDownTestSuite() { Microphone::stop(); }

    void SetUp() override
    {
        if (!Microphone::running() || !testing::haveFfmpegTools()) {
            GTEST_SKIP() << "PulseAudio (a virtual microphone) and ffmpeg are needed here";
        }
        static int argc = 1;
        static char name[] = "recorder_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        setenv("TELLWAVE_CAMERA", kCamera, 1);
        unsetenv("TELLWAVE_SCREEN");
        unsetenv("TELLWAVE_MICROPHONE");
        // The plumbing is checked on the sound as it came; the clean-up has a test of its own.
        setenv("TELLWAVE_MIC_PROCESSING", "off", 1);
        m_microphone = std::make_unique<WindowMicrophone>();
        m_folder =
            Microphone::folder() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_folder);
        StudioDatabase::Options options;
        options.folder = m_folder;
        m_storage = std::make_shared<StudioStorage>(options);
        m_feed.open({"script-1", "Bake day", "Bake it at two hundred degrees for an hour."},
                    [this] { m_feed.setPhase(QStringLiteral("ended")); });
    }

    std::unique_ptr<RecorderController> makeRecorder()
    {
        auto recorder = std::make_unique<RecorderController>();
        recorder->attach(&m_feed, m_microphone.get(), m_storage);
        return recorder;
    }

    Take stored(const std::string& id)
    {
        auto take = m_storage->submit([id](StudioDatabase& db) { return db.getTake(id); }).get();
        EXPECT_TRUE(take && take.value()) << (take ? "no such take" : take.error());
        return take && take.value() ? *take.value() : Take{};
    }

    fs::path mediaOf(const std::string& fileId)
    {
        auto file =
            m_storage->submit([fileId](StudioDatabase& db) { return db.getFile(fileId); }).get();
        if (!file || !file.value()) {
            ADD_FAILURE() << "no stored file " << fileId;
            return {};
        }
        return m_folder / "media" / file.value()->media;
    }

    static bool saved(const RecorderController& recorder)
    {
        return !recorder.saving() && recorder.saved().has_value();
    }

    fs::path m_folder;
    std::shared_ptr<StudioStorage> m_storage;
    PrompterFeed m_feed;
    std::unique_ptr<WindowMicrophone> m_microphone;
};

// A camera take follows the prompter: it starts when the take goes live, leaves the pause out
// of its sound, picture and timeline, and is stored "ready" when the take ends. The recogniser
// hears the same capture, and a word keeps the take time of the sample it was spoken at.
TEST_F(RecorderTest, ACameraTakeFollowsThePhasesOnTheSharedMicrophone)
{
    const fs::path tone = m_folder / "tone.wav";
    fs::create_directories(m_folder);
    ASSERT_EQ(
        testing::runShell("sox -n -r 16000 -c 1 " + tone.string() + " synth 6 sine 440").status, 0);
    auto recorder = makeRecorder();
    ASSERT_TRUE(recorder->available());
    recorder->toggle();
    ASSERT_TRUE(recorder->on()) << recorder->error().toStdString();
    // The recogniser's listener on the same capture: one device open for both.
    int recogniserBlocks = 0;
    QString failure;
    const int recogniser = m_microphone->listen(
        [&](const std::vector<float>&, int, qint64) { ++recogniserBlocks; }, &failure);
    ASSERT_NE(recogniser, 0) << failure.toStdString();
    // A fresh PulseAudio stream comes in fits for its first second or two.
    ASSERT_TRUE(waitFor([&] { return recogniserBlocks >= 15; }, 10000));
    recogniserBlocks = 0;

    // A player's default buffer of seconds would hold the sink's monitor back as long.
    const pid_t player = testing::spawn(
        {"paplay", "--device=virtmic", "--latency-msec=30", tone.string()}, m_folder / "play.log");
    m_feed.setPhase(QStringLiteral("countdown"));
    EXPECT_FALSE(recorder->recording());
    m_feed.setPhase(QStringLiteral("live"));
    ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
    run(1000);
    m_feed.setCursor(4);
    m_feed.setPhase(QStringLiteral("paused"));
    run(800);
    m_feed.setPhase(QStringLiteral("live"));
    run(1000);
    EXPECT_TRUE(recorder->recordingBadge().startsWith(QStringLiteral("REC 00:0")));
    // Heard 100 ms ago: 1.9 s into the take, the pause left out.
    m_feed.hear({QStringLiteral("degrees")}, {monotonicMs() - 100});
    m_feed.setPhase(QStringLiteral("ended"));
    EXPECT_TRUE(recorder->saving());
    ASSERT_TRUE(waitFor([&] { return saved(*recorder); }, 20000))
        << recorder->error().toStdString();
    kill(player, SIGTERM);
    waitpid(player, nullptr, 0);
    m_microphone->unlisten(recogniser);

    EXPECT_GT(recogniserBlocks, 20);
    EXPECT_TRUE(recorder->showSaved());
    EXPECT_EQ(recorder->savedBold(), QStringLiteral("Take saved"));
    const std::string id = recorder->saved()->id;
    EXPECT_EQ(recorder->savedAddress(),
              QStringLiteral("/studio/new/") + QString::fromStdString(id));
    EXPECT_FALSE(StudioRecordings::instance().isRecording(QString::fromStdString(id)));
    const Take take = stored(id);
    EXPECT_EQ(take.status, Take::kReady);
    EXPECT_EQ(take.scriptId, "script-1");
    EXPECT_EQ(take.title, "Bake day");
    EXPECT_EQ(take.width, 320);
    EXPECT_NEAR(take.duration, 2.0, 0.25);
    ASSERT_EQ(take.timeline.words.size(), 1U);
    EXPECT_EQ(take.timeline.words[0].w, "degrees");
    EXPECT_NEAR(take.timeline.words[0].t, 1.9, 0.2);
    ASSERT_FALSE(take.timeline.cursor.empty());
    EXPECT_EQ(take.timeline.cursor.back().index, 4);
    // The tone reached the recording through the shared capture.
    ASSERT_GT(take.timeline.rms.size(), 10U);
    EXPECT_GT(take.timeline.rms[10], 0.05);
    const fs::path media = mediaOf(id);
    EXPECT_EQ(testing::decodeProblems(media), "");
    EXPECT_NEAR(testing::streamSeconds(media, "a:0").value_or(0), take.duration, 0.3);
    EXPECT_NEAR(testing::streamSeconds(media, "v:0").value_or(0), take.duration, 0.3);

    // The next take starts the toast over.
    recorder->dismissSaved();
    EXPECT_FALSE(recorder->showSaved());
}

// Leaving the prompter screen mid-take stores the take "ready" and closes the capture.
TEST_F(RecorderTest, LeavingTheScreenMidTakeStoresTheTake)
{
    auto recorder = makeRecorder();
    recorder->toggle();
    ASSERT_TRUE(recorder->on());
    m_feed.setPhase(QStringLiteral("live"));
    ASSERT_TRUE(recorder->recording());
    run(1200);
    m_feed.close();
    EXPECT_FALSE(recorder->on());
    ASSERT_TRUE(waitFor([&] { return saved(*recorder); }, 20000));
    const Take take = stored(recorder->saved()->id);
    EXPECT_EQ(take.status, Take::kReady);
    EXPECT_NEAR(take.duration, 1.2, 0.3);
    EXPECT_FALSE(m_microphone->isOpen());
}

// A screen that stops being shared during a take ends and saves the take, and says so; with
// only the screen armed the take's own recording is the microphone alone.
TEST_F(RecorderTest, AScreenThatGoesAwayEndsAndSavesTheTake)
{
    testing::PrivateDisplay display;
    if (!display.ready()) {
        GTEST_SKIP() << "Xvfb can't run here";
    }
    setenv("TELLWAVE_SCREEN", ("x11:" + display.name()).c_str(), 1);
    auto recorder = makeRecorder();
    ASSERT_TRUE(recorder->screenAvailable());
    recorder->openScreenSheet();
    EXPECT_EQ(recorder->screenDialog(), QStringLiteral("sheet"));
    recorder->openScreenChooser();
    ASSERT_EQ(recorder->screenChoices().size(), 1);
    recorder->shareScreen(0);
    // Many servers starting at once on two cores can turn the grabber's first connection away
    // ("Input/output error"); the user would press again, and so does the test.
    for (int again = 0; again < 3 && !recorder->screen(); ++again) {
        run(300);
        recorder->openScreenChooser();
        recorder->shareScreen(0);
    }
    ASSERT_TRUE(recorder->screen()) << recorder->error().toStdString();
    EXPECT_EQ(recorder->screenDialog(), QString());
    EXPECT_EQ(recorder->surfaceLabel(), QStringLiteral("WHOLE SCREEN"));
    EXPECT_TRUE(recorder->showWholeScreenWarning());

    m_feed.setPhase(QStringLiteral("live"));
    ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
    EXPECT_FALSE(recorder->showWholeScreenWarning());
    run(1200);
    display.stop();
    ASSERT_TRUE(waitFor([&] { return saved(*recorder); }, 20000))
        << recorder->error().toStdString();
    EXPECT_EQ(recorder->error(),
              QStringLiteral("Screen sharing stopped, so the take was ended and saved."));
    EXPECT_EQ(m_feed.phase(), QStringLiteral("ended"));
    EXPECT_FALSE(recorder->screen());
    EXPECT_EQ(recorder->savedBold(), QStringLiteral("Screen take saved"));
    const Take take = stored(recorder->saved()->id);
    EXPECT_EQ(take.status, Take::kReady);
    ASSERT_TRUE(take.screen);
    ASSERT_TRUE(take.camera);
    EXPECT_FALSE(*take.camera);
    EXPECT_TRUE(take.mime.starts_with("audio/")) << take.mime;
    EXPECT_EQ(take.width, 640);
    EXPECT_FALSE(m_microphone->isOpen());
}

// The window's one capture cleans each block up before anyone hears it: steady noise comes to
// the listeners quieter with the processing on than with it off.
TEST_F(RecorderTest, TheSharedCaptureSuppressesSteadyNoise)
{
    const fs::path noise = m_folder / "noise.wav";
    fs::create_directories(m_folder);
    ASSERT_EQ(
        testing::runShell("sox -n -r 16000 -c 1 " + noise.string() + " synth 4 pinknoise vol 0.3")
            .status,
        0);
    const auto lateLevel = [&](const char* processing) {
        setenv("TELLWAVE_MIC_PROCESSING", processing, 1);
        WindowMicrophone microphone;
        double sum = 0;
        int blocks = 0;
        QString failure;
        const int id = microphone.listen(
            [&](const std::vector<float>& block, int, qint64) {
                double square = 0;
                for (const float sample : block) {
                    square += static_cast<double>(sample) * sample;
                }
                sum += square / static_cast<double>(block.size());
                ++blocks;
            },
            &failure);
        EXPECT_NE(id, 0) << failure.toStdString();
        waitFor([&] { return blocks >= 15; }, 10000);
        const pid_t player =
            testing::spawn({"paplay", "--device=virtmic", "--latency-msec=30", noise.string()},
                           m_folder / "noise.log");
        run(2000); // the suppressor learns the noise
        sum = 0;
        blocks = 0;
        run(1500);
        kill(player, SIGTERM);
        waitpid(player, nullptr, 0);
        microphone.unlisten(id);
        return blocks > 0 ? std::sqrt(sum / blocks) : 0.0;
    };
    const double off = lateLevel("off");
    const double on = lateLevel("on");
    ASSERT_GT(off, 0.02);
    EXPECT_LT(on, off / 2) << "off " << off << ", on " << on;
}

// A microphone that goes away while armed is said so; the camera stays armed.
TEST_F(RecorderTest, AMicrophoneThatGoesAwayIsSaidSo)
{
    auto recorder = makeRecorder();
    recorder->toggle();
    ASSERT_TRUE(recorder->on()) << recorder->error().toStdString();
    run(300);
    ASSERT_EQ(std::system("pactl set-source-mute mic 1"), 0);
    EXPECT_TRUE(waitFor([&] { return !recorder->error().isEmpty(); }, 5000));
    EXPECT_EQ(recorder->error(),
              QStringLiteral("The microphone stopped, so the take goes on without sound."));
    EXPECT_TRUE(recorder->on());
    ASSERT_EQ(std::system("pactl set-source-mute mic 0"), 0);
}

// A camera that can't be opened is said so, and nothing stays armed or open.
TEST_F(RecorderTest, ACameraThatCantOpenLeavesNothingArmed)
{
    setenv("TELLWAVE_CAMERA", "lavfi:nosuchfilter", 1);
    auto recorder = makeRecorder();
    recorder->toggle();
    EXPECT_FALSE(recorder->on());
    EXPECT_TRUE(recorder->error().startsWith(QStringLiteral("Couldn’t open the camera.")))
        << recorder->error().toStdString();
    EXPECT_FALSE(m_microphone->isOpen());
    m_feed.setPhase(QStringLiteral("live"));
    EXPECT_FALSE(recorder->recording());
    recorder->clearError();
    EXPECT_EQ(recorder->error(), QString());
}

} // namespace
} // namespace tellwave
