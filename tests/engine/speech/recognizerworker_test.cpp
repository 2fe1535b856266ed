#include "speech/recognizerworker.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

// Hears one word per block taken and finds an utterance's end after three blocks. With
// `evidence`, it is unsure of every second word of the utterance (and gives `extra` evidence
// entries too many, as a broken engine might).
class CountingDecoder final : public ISpeechDecoder {
public:
    explicit CountingDecoder(std::vector<std::size_t>& blocks, bool evidence = false,
                             std::size_t extra = 0)
        : m_blocks(blocks)
        , m_evidence(evidence)
        , m_extra(extra)
    {}

    void accept(int /*sampleRate*/, std::span<const float> samples) override
    {
        m_blocks.push_back(samples.size());
        m_words.push_back("w" + std::to_string(m_blocks.size()));
    }
    RecognizerResult result() override
    {
        RecognizerResult out;
        for (const std::string& word : m_words) {
            out.text += (out.text.empty() ? "" : " ") + word;
        }
        return out;
    }
    std::vector<WordEvidence> evidence() override
    {
        std::vector<WordEvidence> out;
        for (std::size_t n = 0; m_evidence && n < m_words.size() + m_extra; ++n) {
            out.push_back({-10.0 * static_cast<double>(n), 0, n % 2 == 0});
        }
        return out;
    }
    bool isEndpoint() override { return m_words.size() == 3; }
    void resetStream() override { m_words.clear(); }

private:
    std::vector<std::size_t>& m_blocks;
    std::vector<std::string> m_words;
    bool m_evidence;
    std::size_t m_extra;
};

TEST(RecognizerWorker, TakesALongMessageATenthOfASecondAtATimeWithEndpointsBetween)
{
    std::vector<std::size_t> blocks;
    std::vector<WordsReply> words;
    RecognizerWorker worker([&](InitMessage&) { return std::make_unique<CountingDecoder>(blocks); },
                            [&](SpeechReply reply) {
                                if (auto* heard = std::get_if<WordsReply>(&reply)) {
                                    words.push_back(std::move(*heard));
                                }
                            });
    worker.handle(InitMessage{});
    worker.handle(AudioMessage{16000, std::vector<float>(16000 * 4 / 10 + 5, 0.0F)});

    EXPECT_EQ(blocks, (std::vector<std::size_t>{1600, 1600, 1600, 1600, 5}));
    // Every block's new word goes out as it is heard; after the endpoint the words start a new
    // utterance, so "w4" is its first word, not lost behind the three already sent.
    std::vector<std::string> heard;
    for (const WordsReply& reply : words) {
        heard.insert(heard.end(), reply.words.begin(), reply.words.end());
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"w1", "w2", "w3", "w4", "w5"}));
    ASSERT_EQ(words.size(), 5U);
    EXPECT_DOUBLE_EQ(words[3].audioSeconds, 0.4);
}

TEST(RecognizerWorker, SendsEachNewWordsEvidenceWithIt)
{
    struct Case {
        std::string name;
        bool evidence;
        std::size_t extra;
        std::vector<std::vector<bool>> confident; // per reply; empty: no evidence sent
    };
    const Case cases[] = {
        {"an engine without evidence", false, 0, {{}, {}, {}, {}}},
        {"the new words' own evidence, across an endpoint",
         true,
         0,
         {{true}, {false}, {true}, {true}}},
        {"evidence that doesn't match the words is dropped", true, 1, {{}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> blocks;
        std::vector<std::vector<bool>> confident;
        RecognizerWorker worker(
            [&](InitMessage&) {
                return std::make_unique<CountingDecoder>(blocks, c.evidence, c.extra);
            },
            [&](SpeechReply reply) {
                if (auto* heard = std::get_if<WordsReply>(&reply)) {
                    ASSERT_TRUE(heard->evidence.empty() ||
                                heard->evidence.size() == heard->words.size());
                    confident.emplace_back();
                    for (const WordEvidence& evidence : heard->evidence) {
                        confident.back().push_back(evidence.confident);
                    }
                }
            });
        worker.handle(InitMessage{});
        worker.handle(AudioMessage{16000, std::vector<float>(1600 * 4, 0.0F)});
        EXPECT_EQ(confident, c.confident);
    }
}

} // namespace
} // namespace tellwave
