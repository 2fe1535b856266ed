#include "speech/audiofile.h"
#include "speech/decoders.h"
#include "speech/transcription.h"
#include "text/scripttext.h"
#include "tracker/voicetracker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace tellwave {
namespace {

namespace fs = std::filesystem;

constexpr const char* sampleScript =
    "Upgrade one: a glass bed. [hold up the part] This sheet cost me eight pounds, and it "
    "changed every print I make.\n\nUpgrade two is a silicone sock for the hot end. It keeps "
    "the heat in and the plastic off.";

TEST(SystemEngine, FollowsAFliteReadingInOrder)
{
    const fs::path wav =
        fs::temp_directory_path() / ("tellwave-flite-" + std::to_string(getpid()) + ".wav");
    const fs::path text = wav.string() + ".txt";
    std::ofstream(text)
        << "Upgrade one: a glass bed. This sheet cost me eight pounds, and it changed "
           "every print I make. Upgrade two is a silicone sock for the hot end. It "
           "keeps the heat in and the plastic off.";
    const std::string command = "flite -voice slt -f " + text.string() + " -o " + wav.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << "flite is needed: scripts/install-deps.sh";

    auto clip = readAudioFile(wav);
    fs::remove(wav);
    fs::remove(text);
    ASSERT_TRUE(clip.ok()) << clip.error();
    EXPECT_EQ(clip.value().sampleRate, 16000);

    const TokenizedScript script = tokenizeScript(sampleScript);
    VoiceTracker tracker(script.tokens);
    std::size_t cursor = 0;
    bool wentBack = false;
    double lastTime = -1;
    bool timesIncrease = true;
    auto transcript = transcribeAudio(systemDecoderFactory(sampleScript), {}, clip.value(),
                                      [&](const std::vector<TimedWord>& words, double) {
                                          std::vector<std::string> batch;
                                          for (const TimedWord& word : words) {
                                              batch.push_back(word.w);
                                              timesIncrease =
                                                  timesIncrease && word.t >= lastTime - 0.5;
                                              lastTime = word.t;
                                          }
                                          const std::size_t moved = tracker.feed(batch);
                                          wentBack = wentBack || moved < cursor;
                                          cursor = moved;
                                      });
    ASSERT_TRUE(transcript.ok()) << transcript.error();
    EXPECT_FALSE(wentBack);
    EXPECT_TRUE(timesIncrease);
    // Most of the words passed: the cursor is near the end.
    EXPECT_GE(cursor, script.tokens.size() - 4);
}

// Words after an utterance's end carry times in the audio, not counted twice: the decoder
// numbers its frames from its creation, the recogniser's clock from the utterance's start.
TEST(SystemEngine, TimesAfterAnUtteranceEndStayOnTheAudio)
{
    const std::string line = "It keeps the heat in and the plastic off.";
    const fs::path wav =
        fs::temp_directory_path() / ("tellwave-twice-" + std::to_string(getpid()) + ".wav");
    ASSERT_EQ(std::system(("flite -voice slt -t '" + line + "' -o " + wav.string()).c_str()), 0)
        << "flite is needed: scripts/install-deps.sh";
    auto once = readAudioFile(wav);
    fs::remove(wav);
    ASSERT_TRUE(once.ok()) << once.error();

    // The line, 2.5 s of silence (an utterance end), the line again.
    AudioClip twice = once.value();
    const double secondStart = once.value().seconds() + 2.5;
    twice.samples.resize(static_cast<std::size_t>(secondStart * 16000), 0.0F);
    twice.samples.insert(twice.samples.end(), once.value().samples.begin(),
                         once.value().samples.end());
    auto transcript = transcribeAudio(systemDecoderFactory(line), {}, twice);
    ASSERT_TRUE(transcript.ok()) << transcript.error();
    const auto& words = transcript.value().words;
    const auto second = std::find_if(words.begin(), words.end(),
                                     [&](const TimedWord& w) { return w.t > secondStart - 1; });
    ASSERT_NE(second, words.end());
    EXPECT_LT(second->t, secondStart + 1.0) << second->w;
    EXPECT_LT(words.back().t, twice.seconds());
}

TEST(SherpaEngine, MissingModelFilesAreAnError)
{
    std::string reported;
    RecognizerWorker worker(sherpaDecoderFactory(), [&](SpeechReply reply) {
        if (auto* error = std::get_if<ErrorReply>(&reply)) {
            reported = error->message;
        }
    });
    worker.handle(InitMessage{fs::temp_directory_path().string(), {}});
    EXPECT_EQ(reported, "The speech engine is missing encoder.onnx.");
    EXPECT_FALSE(worker.hasDecoder());

    // Audio before a successful "init" is ignored; "ping" still answers.
    bool pong = false;
    RecognizerWorker idle(sherpaDecoderFactory(), [&](SpeechReply reply) {
        pong = pong || std::holds_alternative<PongReply>(reply);
    });
    idle.handle(AudioMessage{16000, std::vector<float>(1600, 0.1F)});
    idle.handle(PingMessage{});
    EXPECT_TRUE(pong);
}

TEST(SherpaEngine, PackFileNamesStayInsideTheEnginesFolder)
{
    std::string reported;
    RecognizerWorker worker(sherpaDecoderFactory(), [&](SpeechReply reply) {
        if (auto* error = std::get_if<ErrorReply>(&reply)) {
            reported = error->message;
        }
    });
    InitMessage init{fs::temp_directory_path().string(), {}};
    init.files.push_back({"../escape.onnx", {1, 2, 3}});
    worker.handle(std::move(init));
    EXPECT_EQ(reported, "The voice pack names a file the engine can’t use.");
}

} // namespace
} // namespace tellwave
