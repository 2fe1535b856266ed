#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// Words newly recognised in the current utterance, in order, each with its start time in
/// seconds since the last reset.
struct HeardWords {
    std::vector<std::string> words;
    std::vector<double> times;

    bool operator==(const HeardWords&) const = default;
};

/// What a streaming recogniser reports for the current utterance.
struct RecognizerResult {
    std::string text;
    std::vector<std::string> tokens;
    std::vector<float> timestamps; ///< seconds from the utterance's start, one per token
};

/// Turns the recogniser's revisable results into words that are only ever added: how many
/// words of the utterance were sent, the samples fed since the last reset, and where the
/// utterance began, so that times keep increasing across endpoints.
class UtteranceWords {
public:
    /// The end of the audio fed so far, less this, when no word start can be trusted.
    static constexpr double fallbackLagSeconds = 0.3;

    void addSamples(std::int64_t count) { m_totalSamples += count; }

    /// The words of `result` past those already sent, with their times at the block's rate;
    /// nothing when the result has no more words than were sent.
    [[nodiscard]] std::optional<HeardWords> take(const RecognizerResult& result, int sampleRate);

    /// The recogniser found the end of an utterance: the next words start a new one.
    void endpoint();
    /// A fresh stream: every clock back to 0.
    void reset();

    [[nodiscard]] std::size_t emitted() const { return m_emitted; }
    [[nodiscard]] std::int64_t totalSamples() const { return m_totalSamples; }
    [[nodiscard]] std::int64_t utteranceStart() const { return m_utteranceStart; }

private:
    std::size_t m_emitted = 0;
    std::int64_t m_totalSamples = 0;
    std::int64_t m_utteranceStart = 0;
};

/// The text, trimmed, split at white space.
[[nodiscard]] std::vector<std::string> splitWords(std::string_view text);

} // namespace tellwave
