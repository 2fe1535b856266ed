#include "speech/audiofile.h"
#include "speech/decoders.h"
#include "speech/internal/pronunciations.h"
#include "speech/transcription.h"
#include "text/scripttext.h"
#include "tracker/voicetracker.h"
#include "voicepack/voicepackstore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace tellwave {
namespace {

namespace fs = std::filesystem;

constexpr const char* sampleScript =
    "Upgrade one: a glass bed. [hold up the part] This sheet cost me eight pounds, and it "
    "changed every print I make.\n\nUpgrade two is a silicone sock for the hot end. It keeps "
    "the heat in and the plastic off.";

// flite's slt voice reading the sample script (without its direction).
Result<AudioClip> spokenSample()
{
    const fs::path wav =
        fs::temp_directory_path() / ("tellwave-flite-" + std::to_string(getpid()) + ".wav");
    const fs::path text = wav.string() + ".txt";
    std::ofstream(text)
        << "Upgrade one: a glass bed. This sheet cost me eight pounds, and it changed "
           "every print I make. Upgrade two is a silicone sock for the hot end. It "
           "keeps the heat in and the plastic off.";
    const std::string command = "flite -voice slt -f " + text.string() + " -o " + wav.string();
    if (std::system(command.c_str()) != 0) {
        return Result<AudioClip>::failure("flite is needed: scripts/install-deps.sh");
    }
    auto clip = readAudioFile(wav);
    fs::remove(wav);
    fs::remove(text);
    return clip;
}

// An engine's words fed to the voice tracker: the cursor never goes back, word times never go
// back by more than a word, and the cursor ends near the script's end.
void expectFollowsTheSample(const RecognizerWorker::DecoderFactory& factory,
                            std::vector<PackFile> files)
{
    auto clip = spokenSample();
    ASSERT_TRUE(clip.ok()) << clip.error();
    EXPECT_EQ(clip.value().sampleRate, 16000);

    const TokenizedScript script = tokenizeScript(sampleScript);
    VoiceTracker tracker(script.tokens);
    std::size_t cursor = 0;
    bool wentBack = false;
    double lastTime = -1;
    bool timesIncrease = true;
    auto transcript = transcribeAudio(
        factory, std::move(files), clip.value(), [&](const std::vector<TimedWord>& words, double) {
            std::vector<std::string> batch;
            for (const TimedWord& word : words) {
                batch.push_back(word.w);
                timesIncrease = timesIncrease && word.t >= lastTime - 0.5;
                lastTime = word.t;
            }
            const std::size_t moved = tracker.feed(batch);
            wentBack = wentBack || moved < cursor;
            cursor = moved;
        });
    ASSERT_TRUE(transcript.ok()) << transcript.error();
    EXPECT_FALSE(wentBack);
    EXPECT_TRUE(timesIncrease);
    EXPECT_GE(cursor, script.tokens.size() - 4);
}

TEST(SystemEngine, FollowsAFliteReadingInOrder)
{
    expectFollowsTheSample(systemDecoderFactory(sampleScript), {});
}

// The real voice pack, when one is installed here or TELLWAVE_TEST_VOICE_PACK names its folder.
TEST(VoicePackEngine, FollowsAFliteReadingInOrder)
{
    const char* folder = std::getenv("TELLWAVE_TEST_VOICE_PACK");
    auto pack = folder ? readModelFolder(folder)
                       : VoicePackStore(VoicePackStore::defaultCacheDir(), nullptr).read();
    if (!pack.ok()) {
        GTEST_SKIP() << "No voice pack here (" << pack.error()
                     << "): tellwave-cli voicepack install --from URL|DIR, or set "
                        "TELLWAVE_TEST_VOICE_PACK=DIR";
    }
    expectFollowsTheSample(sherpaDecoderFactory(), std::move(pack).value());
}

// The decoder hears only what the dictionary lets a word sound like: a missing variant makes
// it hear another script word instead.
TEST(SystemEngine, PronouncesEveryVariantAndWordsTheDictionaryLacks)
{
    if (!systemEngineAvailable()) {
        GTEST_SKIP() << "PocketSphinx's English model is not installed: scripts/install-deps.sh";
    }
    const char* folder = std::getenv("TELLWAVE_POCKETSPHINX_MODEL");
    const std::string dictionary =
        std::string(folder ? folder : "/usr/share/pocketsphinx/model/en-us") +
        "/cmudict-en-us.dict";
    const auto said = pronounce({"surprised", "re-print", "tellwaveish"}, dictionary);
    ASSERT_EQ(said.count("surprised"), 1U);
    EXPECT_EQ(said.at("surprised"),
              (std::vector<std::string>{"S ER P R AY Z D", "S AH P R AY Z D"}));
    ASSERT_EQ(said.count("re-print"), 1U);
    EXPECT_EQ(said.at("re-print").size(), 1U);
    EXPECT_TRUE(said.at("re-print").front().ends_with("P R IH N T"));
    ASSERT_EQ(said.count("tellwaveish"), 1U);
    EXPECT_FALSE(said.at("tellwaveish").front().empty());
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

// A hesitation and short pauses between lines: the decoder once dropped the silence itself and
// numbered frames twice on the way back into speech, which put the next line's words most of a
// second late. Each line's word must come where it comes in the line read alone.
TEST(SystemEngine, WordsAfterPausesAndAHesitationAreTimedWhereTheyAreSaid)
{
    if (!systemEngineAvailable()) {
        GTEST_SKIP() << "PocketSphinx's English model is not installed: scripts/install-deps.sh";
    }
    const std::array<std::string, 4> parts = {"Welcome to the studio.", "Um,",
                                              "Today we talk about the garden.",
                                              "Then we walk down to the river."};
    const std::string script = parts[0] + "\n" + parts[2] + "\n" + parts[3];
    const auto timeOf = [](const std::vector<TimedWord>& words, const std::string& word) {
        const auto heard = std::find_if(words.begin(), words.end(),
                                        [&](const TimedWord& w) { return w.w == word; });
        return heard != words.end() ? heard->t : -1.0;
    };
    AudioClip reading;
    reading.sampleRate = 16000;
    std::array<double, 4> starts{};
    std::array<double, 4> alone{};
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const fs::path wav = fs::temp_directory_path() / ("tellwave-part" + std::to_string(k) +
                                                          "-" + std::to_string(getpid()) + ".wav");
        ASSERT_EQ(std::system(("flite -t '" + parts[k] + "' -o " + wav.string()).c_str()), 0)
            << "flite is needed: scripts/install-deps.sh";
        auto part = readAudioFile(wav);
        fs::remove(wav);
        ASSERT_TRUE(part.ok()) << part.error();
        if (k >= 2) {
            auto heard = transcribeAudio(systemDecoderFactory(script), {}, part.value());
            ASSERT_TRUE(heard.ok()) << heard.error();
            alone.at(k) = timeOf(heard.value().words, k == 2 ? "garden" : "river");
            ASSERT_GE(alone.at(k), 0) << parts[k];
        }
        starts.at(k) = reading.seconds();
        reading.samples.insert(reading.samples.end(), part.value().samples.begin(),
                               part.value().samples.end());
        reading.samples.resize(reading.samples.size() + 16000 * 3 / 10, 0.0F);
    }
    auto transcript = transcribeAudio(systemDecoderFactory(script), {}, reading);
    ASSERT_TRUE(transcript.ok()) << transcript.error();
    for (std::size_t k = 2; k < parts.size(); ++k) {
        const std::string word = k == 2 ? "garden" : "river";
        EXPECT_NEAR(timeOf(transcript.value().words, word), starts.at(k) + alone.at(k), 0.2)
            << word;
    }
}

// A tiny streaming transducer that the test writes with python3-onnx: audible frames say
// "hello", silence is blank. It proves load, stream, word times, endpoint, reset and errors.
class GeneratedModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("tellwave-tiny-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
        const std::string generator =
            std::string(TELLWAVE_FIXTURES_DIR) + "/../engine/speech/make_tiny_transducer.py";
        const std::string command = "/usr/bin/python3 " + generator + " " + m_folder.string();
        if (std::system(command.c_str()) != 0) {
            GTEST_SKIP() << "python3-onnx could not write the model: scripts/install-deps.sh";
        }
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Blocks of 100 ms: `tone` seconds of a loud 440 Hz tone or silence.
    static void feed(RecognizerWorker& worker, double seconds, bool tone)
    {
        const int blocks = static_cast<int>(std::lround(seconds * 10));
        for (int b = 0; b < blocks; ++b) {
            std::vector<float> samples(1600, 0.0F);
            if (tone) {
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    samples[i] = 0.8F * static_cast<float>(std::sin(
                                            2 * 3.14159265 * 440 * static_cast<double>(i) / 16000));
                }
            }
            worker.handle(AudioMessage{16000, std::move(samples)});
        }
    }

    fs::path m_folder;
};

TEST_F(GeneratedModel, StreamsWordsWithTimesAcrossAnEndpointAndAReset)
{
    auto files = readModelFolder(m_folder);
    ASSERT_TRUE(files.ok()) << files.error();
    std::vector<double> times;
    std::vector<std::string> words;
    bool ready = false;
    std::string error;
    RecognizerWorker worker(sherpaDecoderFactory(), [&](SpeechReply reply) {
        if (auto* heard = std::get_if<WordsReply>(&reply)) {
            words.insert(words.end(), heard->words.begin(), heard->words.end());
            times.insert(times.end(), heard->times.begin(), heard->times.end());
        } else if (auto* failure = std::get_if<ErrorReply>(&reply)) {
            error = failure->message;
        } else {
            ready = ready || std::holds_alternative<ReadyReply>(reply);
        }
    });
    const fs::path engineBase = m_folder / "engine";
    worker.handle(InitMessage{engineBase.string(), std::move(files).value()});
    ASSERT_TRUE(ready) << error;
    // The recogniser has read the model: its copy of the files is gone already.
    EXPECT_TRUE(fs::is_empty(engineBase));

    // Sound from 0.5 to 1.5 s, three seconds of silence (an endpoint after 0.8 s), then sound
    // again from 4.5 to 5 s: times continue from the utterance's start.
    feed(worker, 0.5, false);
    feed(worker, 1.0, true);
    feed(worker, 3.0, false);
    feed(worker, 0.5, true);
    feed(worker, 1.5, false);
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_FALSE(words.empty());
    EXPECT_TRUE(
        std::all_of(words.begin(), words.end(), [](const auto& w) { return w == "hello"; }));
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_NEAR(times.front(), 0.5, 0.1);
    const auto second = std::find_if(times.begin(), times.end(), [](double t) { return t > 2.0; });
    ASSERT_NE(second, times.end());
    EXPECT_NEAR(*second, 4.5, 0.15);
    EXPECT_LT(times.back(), 5.1);

    // After "reset" the clocks start again at 0.
    times.clear();
    worker.handle(ResetMessage{});
    feed(worker, 0.3, true);
    feed(worker, 1.0, false);
    ASSERT_FALSE(times.empty());
    EXPECT_LT(times.front(), 0.3);
}

TEST_F(GeneratedModel, ADamagedNetworkIsReportedAsAnError)
{
    auto read = readModelFolder(m_folder);
    ASSERT_TRUE(read.ok()) << read.error();
    std::vector<PackFile> files = std::move(read).value();
    for (PackFile& file : files) {
        if (file.name == "encoder.onnx") {
            file.data.resize(100);
        }
    }
    std::string error;
    bool ready = false;
    RecognizerWorker worker(sherpaDecoderFactory(), [&](SpeechReply reply) {
        if (auto* failure = std::get_if<ErrorReply>(&reply)) {
            error = failure->message;
        }
        ready = ready || std::holds_alternative<ReadyReply>(reply);
    });
    const fs::path engineBase = m_folder / "engine";
    worker.handle(InitMessage{engineBase.string(), std::move(files)});
    EXPECT_FALSE(ready);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(worker.hasDecoder());
    EXPECT_TRUE(fs::is_empty(engineBase));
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
