#include "../../support/virtualmicrophone.h"
#include "speech/speechengine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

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
