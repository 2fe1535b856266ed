#pragma once

#include "text/scripttext.h"
#include "tracker/trackertypes.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// What the voice tracker needs of a script, worked out once per script so that following a
/// voice costs nothing per word but the comparisons: the matchable words, their code points and
/// where the cursor lands after each. Immutable; trackers share it.
class TrackerScript {
public:
    explicit TrackerScript(std::span<const ScriptToken> tokens);

    [[nodiscard]] std::size_t tokenCount() const { return m_tokenCount; }
    [[nodiscard]] std::span<const TrackerWord> words() const { return m_words; }

    /// The code points of word `k`'s normalised form.
    [[nodiscard]] std::u32string_view letters(std::size_t k) const
    {
        return std::u32string_view(m_letters).substr(m_letterStart[k],
                                                     m_letterStart[k + 1] - m_letterStart[k]);
    }

    /// The cursor once word `k` has been said: the token after it, past any directions that
    /// follow (never past the end).
    [[nodiscard]] std::size_t cursorAfter(std::size_t k) const { return m_cursorAfter[k]; }

    /// The first word whose token is at or after `cursor`; the number of words if none.
    [[nodiscard]] std::size_t firstWordFrom(std::size_t cursor) const;

    /// The ways word `k` may be said when it is written with digits or symbols, each reading's
    /// words normalised; empty when the word is said as it is written.
    [[nodiscard]] std::span<const std::vector<std::string>> readings(std::size_t k) const
    {
        return k < m_readings.size() ? std::span<const std::vector<std::string>>(m_readings[k])
                                     : std::span<const std::vector<std::string>>();
    }
    /// Some word has readings.
    [[nodiscard]] bool hasReadings() const { return !m_readings.empty(); }

private:
    void addReadings(std::string_view token, std::size_t k);

    std::size_t m_tokenCount = 0;
    std::vector<TrackerWord> m_words;
    std::u32string m_letters;               // every word's code points, back to back
    std::vector<std::size_t> m_letterStart; // one more entry than words
    std::vector<std::size_t> m_cursorAfter;
    std::vector<std::vector<std::vector<std::string>>> m_readings; // empty when no word has any
};

} // namespace tellwave
