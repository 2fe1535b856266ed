#include "speech/utterancewords.h"

namespace tellwave {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// U+2581, the sentencepiece word-start mark.
constexpr std::string_view wordStartMark = "\xE2\x96\x81";

bool startsWord(const std::string& token)
{
    return token.starts_with(wordStartMark) || (!token.empty() && token.front() == ' ');
}

} // namespace

std::vector<std::string> splitWords(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) {
            ++i;
        }
        const std::size_t begin = i;
        while (i < text.size() && !isSpace(text[i])) {
            ++i;
        }
        if (i > begin) {
            words.emplace_back(text.substr(begin, i - begin));
        }
    }
    return words;
}

std::optional<HeardWords> UtteranceWords::take(const RecognizerResult& result, int sampleRate)
{
    std::vector<std::string> words = splitWords(result.text);
    if (words.size() <= m_emitted || sampleRate <= 0) {
        return std::nullopt;
    }
    const double rate = sampleRate;
    const double fallback = static_cast<double>(m_totalSamples) / rate - fallbackLagSeconds;

    std::vector<double> starts;
    if (!result.tokens.empty() && result.tokens.size() == result.timestamps.size()) {
        const double utterance = static_cast<double>(m_utteranceStart) / rate;
        for (std::size_t t = 0; t < result.tokens.size(); ++t) {
            if (t == 0 || startsWord(result.tokens[t])) {
                starts.push_back(utterance + result.timestamps[t]);
            }
        }
    }
    const bool trusted = starts.size() == words.size();

    HeardWords heard;
    for (std::size_t w = m_emitted; w < words.size(); ++w) {
        heard.words.push_back(std::move(words[w]));
        heard.times.push_back(trusted ? starts[w] : fallback);
    }
    m_emitted = words.size();
    return heard;
}

void UtteranceWords::endpoint()
{
    m_emitted = 0;
    m_utteranceStart = m_totalSamples;
}

void UtteranceWords::reset()
{
    m_emitted = 0;
    m_totalSamples = 0;
    m_utteranceStart = 0;
}

} // namespace tellwave
