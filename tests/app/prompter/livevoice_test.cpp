// The prompter following a voice in real time: a flite reading played into a private PulseAudio
// daemon's null sink, heard through its remapped monitor as the default microphone by the
// system engine, moves a live session's cursor.
#include "../../support/virtualmicrophone.h"
#include "prompter/prompterkeys.h"
#include "prompter/promptsession.h"
#include "prompter/qtsessionclock.h"
#include "prompter/speechvoiceinput.h"
#include "sessionrig.h"
#include "speech/decoders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tellwave {
namespace {

namespace fs = std::filesystem;

// Two paragraphs, 21 tokens, no directions.
constexpr const char* kBody = "Upgrade two is a silicone sock for the hot end.\n\n"
                              "It keeps the heat in and the plastic off the nozzle.";
constexpr const char* kReading = "Upgrade two is a silicone sock for the hot end. It keeps the "
                                 "heat in and the plastic off the nozzle.";

using testing::spawn;
using testing::waitFor;
using Microphone = testing::VirtualMicrophone;

class LiveVoice : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Microphone::start("tellwave-live");
        s_folder = Microphone::folder();
    }

    static void TearDownTestSuite() { Microphone::stop(); }

    void SetUp() override
    {
        if (!Microphone::running()) {
            GTEST_SKIP() << "PulseAudio could not run here; the test needs its null sink as a "
                            "virtual microphone";
        }
        if (!systemEngineAvailable()) {
            GTEST_SKIP() << "the system engine's model is not installed";
        }
        static int argc = 1;
        static char name[] = "livevoice_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    static inline fs::path s_folder;
};

TEST_F(LiveVoice, AReadingMovesTheCursorInRealTime)
{
    const fs::path wav = s_folder / "reading.wav";
    ASSERT_EQ(
        std::system(
            ("flite -voice slt -t '" + std::string(kReading) + "' -o " + wav.string()).c_str()),
        0)
        << "flite is needed: scripts/install-deps.sh";

    SessionRig rig;
    rig.store->writeStored(prompterkeys::kMic, "granted");
    rig.engines = {.systemEngine = true};
    // Real time and the real engines.
    QtSessionClock clock;
    SpeechVoiceInput voice;
    PromptSession::Setup setup = rig.setup("s1", "Hot end", kBody);
    setup.clock = &clock;
    setup.voice = &voice;
    PromptSession session(std::move(setup));
    ASSERT_EQ(session.engineKind(), VoiceEngineKind::system);
    ASSERT_TRUE(session.voiceMode());

    session.start();
    ASSERT_EQ(session.phase(), PromptSession::Phase::countdown);
    session.tapDisplay(); // live at once
    ASSERT_EQ(session.phase(), PromptSession::Phase::live);
    ASSERT_TRUE(session.following());

    // The engine's start (its language model, the capture) before the reader speaks.
    waitFor([] { return false; }, 1500);
    ASSERT_EQ(session.banner(), PromptSession::Banner::none) << session.bannerText().rest;
    ASSERT_EQ(session.cursor(), 0U); // "Wait when I pause": silence holds the line

    std::vector<std::size_t> seen;
    const pid_t player = spawn({"paplay", "--device=virtmic", wav.string()}, s_folder / "play.log");
    int status = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            if (seen.empty() || seen.back() != session.cursor()) {
                seen.push_back(session.cursor());
            }
            return waitpid(player, &status, WNOHANG) == player;
        },
        20000));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The last utterance ends in the quiet after the reading.
    waitFor(
        [&] {
            if (seen.back() != session.cursor()) {
                seen.push_back(session.cursor());
            }
            return false;
        },
        2500);

    // Moved while the reading played, forwards only, through the second paragraph.
    EXPECT_EQ(session.phase(), PromptSession::Phase::live);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.size(), 3U);
    EXPECT_GE(session.cursor(), 14U);
    EXPECT_EQ(session.paragraphNumber(), 2U);
    EXPECT_EQ(session.health()->health, Health::ok);
    session.end();
}

} // namespace
} // namespace tellwave
