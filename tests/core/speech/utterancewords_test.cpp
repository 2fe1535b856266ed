/*
 * Covers three pieces: turning recognizer results into newly heard words with start times in
 * seconds, the script's rule for which written tokens are speakable, and the voice-pack manifest
 * parser and status line. UtteranceWords is told how many audio samples arrived through
 * addSamples() before take() is given a result and a sample rate. It sends only words past those
 * already sent, and it keeps times running across endpoint() until reset().
 */
#include "speech/scriptlanguagemodel.h"
#include "speech/utterancewords.h"
#include "voicepack/voicepackmanifest.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tellwave {
namespace {

// Tokens and times default to empty, as in a result with no token timing.
RecognizerResult result(std::string text, std::vector<std::string> tokens = {},
                        std::vector<float> times = {})
{
    return {std::move(text), std::move(tokens), std::move(times)};
}

TEST(UtteranceWords, SendsOnlyWordsPastThoseSentWithTokenTimes)
{
    UtteranceWords words;
    words.addSamples(16000);
    // A token starting with ▁ opens a word, so hel and lo join into hello, timed by its first
    // token at 0.2 s.
    auto first = words.take(result("hello", {"▁hel", "lo"}, {0.2F, 0.3F}), 16000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->words, std::vector<std::string>{"hello"});
    EXPECT_DOUBLE_EQ(first->times[0], 0.2F);

    // A revision with fewer words sends nothing until the count passes what was sent.
    EXPECT_FALSE(words.take(result("", {}, {}), 16000));
    auto second =
        words.take(result("hello world", {"▁hel", "lo", "▁world"}, {0.2F, 0.3F, 0.8F}), 16000);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->words, std::vector<std::string>{"world"});
    // world is timed by its own opening token, 0.8 s, compared loosely because the time was given
    // as a float.
    EXPECT_NEAR(second->times[0], 0.8, 1e-6);
}

TEST(UtteranceWords, FallsBackToEndOfAudioWhenStartsDoNotAddUp)
{
    // Each case gives starts that cannot be matched one to one with the two words: no tokens, one
    // time for two tokens, or only one token that opens a word.
    struct Case {
        const char* name;
        RecognizerResult result;
    } cases[] = {
        {"no tokens", result("one two")},
        {"lengths differ", result("one two", {"▁one", "▁two"}, {0.1F})},
        {"starts differ from words", result("one two", {"▁one", "two"}, {0.1F, 0.2F})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UtteranceWords words;
        words.addSamples(48000 * 2);
        auto heard = words.take(c.result, 48000);
        ASSERT_TRUE(heard);
        // 96000 samples at 48000 Hz is 2 s of audio, and both words get the same 1.7 s within it.
        EXPECT_EQ(heard->times, (std::vector<double>{1.7, 1.7}));
    }
}

TEST(UtteranceWords, TimesContinueAcrossEndpointsAndRestartAfterReset)
{
    UtteranceWords words;
    words.addSamples(32000);
    ASSERT_TRUE(words.take(result("a", {"▁a"}, {0.5F}), 16000));
    // After endpoint(), times keep counting: the 2 s of the 32000 samples at 16 kHz before it are
    // added to later token times, turning b's 0.25 into 2.25.
    words.endpoint();
    words.addSamples(16000);
    auto next = words.take(result("b", {"▁b"}, {0.25F}), 16000);
    ASSERT_TRUE(next);
    EXPECT_DOUBLE_EQ(next->times[0], 2.25); // counted from the utterance's start
    // reset() drops that offset, so c at 0.05 s stays 0.05.
    words.reset();
    words.addSamples(1600);
    auto fresh = words.take(result("c", {"▁c"}, {0.05F}), 16000);
    ASSERT_TRUE(fresh);
    EXPECT_NEAR(fresh->times[0], 0.05, 1e-6);
}

TEST(ScriptLanguageModel, SpeakableWords)
{
    // Case and trailing punctuation go, a curly apostrophe becomes a straight one, hyphens stay
    // and digits become words; a token with a sign such as #, an accented letter or a lone dash
    // gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"Glass,", "glass"}, {"I’ve", "i've"},       {"five-paragraph", "five-paragraph"},
        {"15", "fifteen"},   {"#38.", ""},           {"café", ""},
        {"—", ""},           {"'quoted'", "quoted"},
    };
    for (const auto& [text, spoken] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(speakableWord(text), spoken);
    }
}

TEST(VoicePackManifest, RejectsNamesThatReachOutsideTheCache)
{
    // A 64-character digest fills the sha256 field in every manifest built here.
    const std::string digest(64, 'a');
    auto manifestWith = [&](const std::string& part) {
        return R"({"id":"p","language":"en","label":"English","totalBytes":1,"files":[{"name":"tokens.txt","size":1,"sha256":")" +
               digest + R"(","parts":[")" + part + R"("]}]})";
    };
    EXPECT_TRUE(parseVoicePackManifest(manifestWith("tokens.txt")).ok());
    // Rejected part names: a step to the parent, a slash, the bare parent step, installed and the
    // empty name.
    for (const char* bad : {"../escape", "a/b", "..", "installed", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseVoicePackManifest(manifestWith(bad)).ok());
    }
}

// Sizes a model file can have; anything else would have the download join an endless file.
TEST(VoicePackManifest, RejectsSizesNoModelFileHas)
{
    const std::string digest(64, 'a');
    // Sizes up to 2147483648, which is 2 to the 31st, are accepted, and one more is rejected, as
    // is a negative size.
    const std::pair<const char*, bool> cases[] = {
        {"0", true},
        {"71053214", true},
        {"2147483648", true},
        {"2147483649", false},
        {"4611686018427387904", false},
        {"-1", false},
    };
    for (const auto& [size, ok] : cases) {
        SCOPED_TRACE(size);
        const std::string json =
            R"({"id":"p","language":"en","label":"English","totalBytes":1,"files":[{"name":"a","size":)" +
            std::string(size) + R"(,"sha256":")" + digest + R"(","parts":["a"]}]})";
        EXPECT_EQ(parseVoicePackManifest(json).ok(), ok);
    }
    // totalBytes is checked on its own: a negative, the int64 maximum and the uint64 maximum are
    // all rejected.
    const std::pair<const char*, bool> totals[] = {
        {"71053214", true},
        {"-1", false},
        {"9223372036854775807", false},
        {"18446744073709551615", false},
    };
    for (const auto& [total, ok] : totals) {
        SCOPED_TRACE(std::string("total ") + total);
        const std::string json =
            R"({"id":"p","language":"en","label":"English","totalBytes":)" + std::string(total) +
            R"(,"files":[{"name":"a","size":1,"sha256":")" + digest + R"(","parts":["a"]}]})";
        EXPECT_EQ(parseVoicePackManifest(json).ok(), ok);
    }
}

TEST(VoicePackManifest, StatusLines)
{
    using K = VoicePackStatus::Kind;
    // Sizes print as whole megabytes of a million bytes, rounded to the nearest: 71053214 is 71 MB
    // and INT64_MAX is 9223372036855. A negative size prints 0 MB, and a missing one with no size
    // known reads NOT INSTALLED.
    const std::pair<VoicePackStatus, const char*> cases[] = {
        {{K::Installed, 71053214, 0, 0, {}}, "INSTALLED · 71 MB"},
        {{K::Downloading, {}, 0, 71053214, {}}, "0 of 71 MB"},
        {{K::Downloading, {}, 71053214, 71053214, {}}, "71 of 71 MB"},
        {{K::Missing, 71053214, 0, 0, {}}, "71 MB"},
        {{K::Missing, std::nullopt, 0, 0, {}}, "NOT INSTALLED"},
        {{K::Error, {}, 0, 0, "x"}, "DOWNLOAD STOPPED"},
        {{K::Unknown, {}, 0, 0, {}}, "…"},
        {{K::Installed, INT64_MAX, 0, 0, {}}, "INSTALLED · 9223372036855 MB"},
        {{K::Downloading, {}, INT64_MAX, INT64_MAX, {}}, "9223372036855 of 9223372036855 MB"},
        {{K::Missing, -1, 0, 0, {}}, "0 MB"},
    };
    for (const auto& [status, line] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(voicePackStatusLine(status), line);
    }
}

} // namespace
} // namespace tellwave
