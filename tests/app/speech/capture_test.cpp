#include "../../support/virtualmicrophone.h"
#include "speech/audiocapture.h"
#include "speech/audiolevel.h"
#include "speech/miclevelmeter.h"
#include "speech/microphonewatch.h"
#include "speech/speechengine.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace tellwave {
namespace {

namespace fs = std::filesystem;

constexpr const char* spoken = "Upgrade two is a silicone sock for the hot end. It keeps the heat "
                               "in and the plastic off.";

using testing::spawn;
using testing::waitFor;
using Microphone = testing::VirtualMicrophone;

// A private PulseAudio daemon whose null sink's monitor feeds the default source: whatever is
// played into the sink is what the microphone hears.
class VirtualMicrophone : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Microphone::start("tellwave-pulse");
        s_folder = Microphone::folder();
    }

    static void TearDownTestSuite() { Microphone::stop(); }

    void SetUp() override
    {
        if (!Microphone::running()) {
            GTEST_SKIP() << "PulseAudio could not run here (see pulseaudio -n --system=false "
                            "--daemonize=no); the capture test needs its null sink as a "
                            "virtual microphone";
        }
        static int argc = 1;
        static char name[] = "capture_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    static inline fs::path s_folder;
};

/// `command`'s first line of output, or "" when it fails.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> line{};
        if (std::fgets(line.data(), line.size(), pipe) != nullptr) {
            out = line.data();
        }
        if (pclose(pipe) != 0) {
            return {};
        }
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

/// One more microphone on the daemon, hearing the same sink; its module is unloaded with it.
struct ExtraMicrophone {
    explicit ExtraMicrophone(std::string sourceName)
        : name(std::move(sourceName))
        , module(run("pactl load-module module-remap-source master=virtmic.monitor source_name=" +
                     name))
    {}
    ~ExtraMicrophone() { unload(); }
    ExtraMicrophone(const ExtraMicrophone&) = delete;
    ExtraMicrophone& operator=(const ExtraMicrophone&) = delete;
    ExtraMicrophone(ExtraMicrophone&&) = delete;
    ExtraMicrophone& operator=(ExtraMicrophone&&) = delete;

    /// Loaded, and listed by Qt (AudioCapture would quietly open the default otherwise).
    bool ready() const
    {
        return !module.empty() &&
               waitFor(
                   [&] {
                       const auto inputs = QMediaDevices::audioInputs();
                       return std::any_of(inputs.begin(), inputs.end(), [&](const auto& input) {
                           return input.id() == QByteArray(name.c_str());
                       });
                   },
                   5000);
    }

    void unload()
    {
        if (!module.empty()) {
            std::system(("pactl unload-module " + module).c_str());
            module.clear();
        }
    }

    std::string name;
    std::string module;
};

// A source that is muted or removed ends the capture once. Qt sees neither: PulseAudio keeps the
// stream running on a removed source and a muted one gives zeros.
TEST_F(VirtualMicrophone, ReportsLostOnceWhenItsSourceIsMutedOrRemoved)
{
    const std::vector<std::pair<std::string, std::function<void(ExtraMicrophone&)>>> cases = {
        {"muted",
         [](ExtraMicrophone& mic) {
             ASSERT_EQ(std::system(("pactl set-source-mute " + mic.name + " 1").c_str()), 0);
         }},
        {"removed", [](ExtraMicrophone& mic) { mic.unload(); }},
    };
    for (const auto& [what, act] : cases) {
        SCOPED_TRACE(what);
        ExtraMicrophone mic("mic-" + what);
        ASSERT_TRUE(mic.ready());
        AudioCapture capture;
        int blocks = 0;
        int lost = 0;
        capture.setBlockSink([&](const std::vector<float>&, int) { ++blocks; });
        QObject::connect(&capture, &AudioCapture::lost, [&] { ++lost; });
        QString message;
        ASSERT_TRUE(capture.start(QByteArray(mic.name.c_str()), &message)) << message.toStdString();
        ASSERT_TRUE(waitFor([&] { return blocks >= 3; }, 5000));
        ASSERT_EQ(lost, 0);

        act(mic);
        EXPECT_TRUE(waitFor([&] { return lost > 0; }, 5000));
        waitFor([] { return false; }, 500);
        EXPECT_EQ(lost, 1);
    }
}

// Volume changes on the microphone and another source muted and removed are not a lost
// microphone, nor is a microphone hearing a tone.
TEST_F(VirtualMicrophone, KeepsAHearingMicrophoneThroughOtherSourcesChanges)
{
    const fs::path tone = s_folder / "tone.wav";
    ASSERT_EQ(std::system(("sox -n -r 16000 -c 1 " + tone.string() + " synth 2 sine 440").c_str()),
              0);
    ExtraMicrophone mic("mic-heard");
    ExtraMicrophone other("mic-other");
    ASSERT_TRUE(mic.ready());
    ASSERT_TRUE(other.ready());
    AudioCapture capture;
    double loudest = 0;
    int lost = 0;
    capture.setBlockSink([&](const std::vector<float>& samples, int) {
        loudest = std::max(loudest, rootMeanSquare(samples));
    });
    QObject::connect(&capture, &AudioCapture::lost, [&] { ++lost; });
    QString message;
    ASSERT_TRUE(capture.start(QByteArray(mic.name.c_str()), &message)) << message.toStdString();

    const pid_t player =
        spawn({"paplay", "--device=virtmic", tone.string()}, s_folder / "play.log");
    ASSERT_EQ(std::system(("pactl set-source-volume " + mic.name + " 80%").c_str()), 0);
    ASSERT_EQ(std::system(("pactl set-source-mute " + mic.name + " 0").c_str()), 0);
    ASSERT_EQ(std::system(("pactl set-source-mute " + other.name + " 1").c_str()), 0);
    other.unload();
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return waitpid(player, &status, WNOHANG) == player; }, 10000));
    waitFor([] { return false; }, 1000);
    EXPECT_GT(loudest, 0.1);
    EXPECT_EQ(lost, 0);
}

// The default input, as the level meter opens it, and its report forwarded.
TEST_F(VirtualMicrophone, LevelMeterReportsTheDefaultMicrophoneMuted)
{
    MicLevelMeter meter;
    int lost = 0;
    QObject::connect(&meter, &MicLevelMeter::lost, [&] { ++lost; });
    meter.start();
    waitFor([] { return false; }, 300);
    ASSERT_EQ(lost, 0);
    ASSERT_EQ(std::system("pactl set-source-mute mic 1"), 0);
    EXPECT_TRUE(waitFor([&] { return lost > 0; }, 5000));
    meter.stop();
    ASSERT_EQ(std::system("pactl set-source-mute mic 0"), 0);
}

// Stopping while the watch is still connecting, or with no server at all, is quick and quiet.
TEST_F(VirtualMicrophone, WatchStopsPromptlyAndSilently)
{
    std::atomic<int> reports = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 20; ++i) {
        MicrophoneWatch watch("mic", [&] { ++reports; });
    }
    const std::string server = std::getenv("PULSE_SERVER");
    setenv("PULSE_SERVER", ("unix:" + (s_folder / "nobody-here").string()).c_str(), 1);
    {
        MicrophoneWatch watch("mic", [&] { ++reports; });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    setenv("PULSE_SERVER", server.c_str(), 1);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(reports, 0);
}

TEST_F(VirtualMicrophone, CarriesAReadingIntoTheEngine)
{
    const fs::path wav = s_folder / "reading.wav";
    ASSERT_EQ(std::system(
                  ("flite -voice slt -t '" + std::string(spoken) + "' -o " + wav.string()).c_str()),
              0)
        << "flite is needed: scripts/install-deps.sh";

    SpeechEngineOptions options;
    options.kind = EngineKind::System;
    options.scriptText = QString::fromLatin1(spoken);
    SpeechEngine engine(options);
    std::vector<double> levels;
    QStringList heard;
    QList<double> times;
    std::optional<SpeechError> failure;
    bool started = false;
    QObject::connect(&engine, &SpeechEngine::started, [&] { started = true; });
    QObject::connect(&engine, &SpeechEngine::level, [&](double rms) { levels.push_back(rms); });
    QObject::connect(&engine, &SpeechEngine::words,
                     [&](const QStringList& words, const QList<double>& at, double) {
                         heard += words;
                         times += at;
                     });
    QObject::connect(&engine, &SpeechEngine::error,
                     [&](const SpeechError& error) { failure = error; });
    engine.start();
    ASSERT_TRUE(waitFor([&] { return started || failure; }, 10000));
    ASSERT_FALSE(failure) << failure->message.toStdString();

    // Half a second of the sink's silence, the reading, then quiet for the utterance to end.
    waitFor([] { return false; }, 500);
    const pid_t player = spawn({"paplay", "--device=virtmic", wav.string()}, s_folder / "play.log");
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return waitpid(player, &status, WNOHANG) == player; }, 20000));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    waitFor([] { return false; }, 2000);
    engine.stop();

    // About ten blocks a second, the silence near zero and the voice well above it.
    ASSERT_GE(levels.size(), 30U);
    EXPECT_LT(*std::min_element(levels.begin(), levels.end()), 0.001);
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.02);
    ASSERT_TRUE(engine.audioZero().has_value());

    // The script's words in the reading's order (PocketSphinx on a synthetic voice mishears
    // a few).
    const QString text = heard.join(' ').toLower();
    ASSERT_GE(heard.size(), 8) << text.toStdString();
    const qsizetype sock = text.indexOf(QStringLiteral("sock"));
    const qsizetype hot = text.indexOf(QStringLiteral("hot"));
    const qsizetype heat = text.indexOf(QStringLiteral("heat"));
    EXPECT_TRUE(sock >= 0 && sock < hot && hot < heat) << text.toStdString();
    // A revised hypothesis may place a new word a little before one already sent, so the times
    // are only roughly in order: all within the reading, the last well after the first.
    for (double t : times) {
        EXPECT_GE(t, 0.0);
        EXPECT_LT(t, 10.0);
    }
    EXPECT_GT(times.back(), times.front() + 2.0);
}

} // namespace
} // namespace tellwave
