#include "speech/recognizerworker.h"

#include <gtest/gtest.h>

namespace tellwave {
namespace {

// Hears one word per block taken and finds an utterance's end after three blocks.
class CountingDecoder final : public ISpeechDecoder {
public:
    explicit CountingDecoder(std::vector<std::size_t>& blocks)
        : m_blocks(blocks)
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
    bool isEndpoint() override { return m_words.size() == 3; }
    void resetStream() override { m_words.clear(); }

private:
    std::vector<std::size_t>& m_blocks;
    std::vector<std::string> m_words;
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

} // namespace
} // namespace tellwave
