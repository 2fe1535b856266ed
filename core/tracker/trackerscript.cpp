/*
 * Builds once per script the tables the voice tracker reads: the matchable words with their token
 * indices, all their code points packed back to back with start offsets, where the cursor lands
 * after each word, and the normalised spoken readings of words written with digits or symbols. A
 * backward pass first finds the next spoken token; one forward pass then fills every table.
 */
#include "tracker/trackerscript.h"

#include "tracker/similarity.h"
#include "tracker/spokenforms.h"
#include "tracker/wordnormalization.h"

#include <algorithm>

namespace tellwave {

TrackerScript::TrackerScript(std::span<const ScriptToken> tokens)
    : m_tokenCount(tokens.size())
{
    // Where the cursor goes after the token at k: the next token that is not a direction.
    std::vector<std::size_t> nextSpoken(tokens.size() + 1, tokens.size());
    // Backwards so that nextSpoken[k + 1] is ready; trailing directions lead to the end sentinel.
    for (std::size_t k = tokens.size(); k-- > 0;) {
        nextSpoken[k] = tokens[k].isDir ? nextSpoken[k + 1] : k;
    }
    m_letterStart.push_back(0);
    std::string normalized;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].isDir) {
            continue;
        }
        normalizeWordInto(tokens[k].text, normalized);
        if (normalized.empty()) {
            continue;
        }
        m_words.push_back({normalized, k});
        appendCodePoints(normalized, m_letters);
        m_letterStart.push_back(m_letters.size());
        // For tokens word, direction, word this gives 2 after the first word.
        m_cursorAfter.push_back(nextSpoken[k + 1]);
        // Passes the word's index, not the token index k.
        addReadings(tokens[k].text, m_words.size() - 1);
    }
}

void TrackerScript::addReadings(std::string_view token, std::size_t k)
{
    std::vector<std::vector<std::string>> readings;
    for (const SpokenReading& reading : spokenReadings(token)) {
        std::vector<std::string> normalized;
        for (const std::string& word : reading) {
            normalized.push_back(normalizeWord(word));
        }
        // A reading that is the word itself needs no mapping.
        if (!(normalized.size() == 1 && normalized.front() == m_words[k].w)) {
            readings.push_back(std::move(normalized));
        }
    }
    if (readings.empty()) {
        return;
    }
    // Words come in rising order, so this only grows; later words without readings get no entry.
    m_readings.resize(k + 1);
    m_readings[k] = std::move(readings);
}

std::size_t TrackerScript::firstWordFrom(std::size_t cursor) const
{
    // Binary search holds because token indices rise with word index.
    const auto found =
        std::lower_bound(m_words.begin(), m_words.end(), cursor,
                         [](const TrackerWord& word, std::size_t at) { return word.t < at; });
    return static_cast<std::size_t>(found - m_words.begin());
}

} // namespace tellwave
