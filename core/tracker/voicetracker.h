#pragma once

#include "text/scripttext.h"
#include "tracker/trackerscript.h"
#include "tracker/trackertypes.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// Follows a speaker through a script: heard words, in the order heard, move a cursor (a token
/// index) through the script's tokens. Each word is tried as the confirmation of a skip the
/// previous word proposed, then against the expected word and the five after it, and finally,
/// with the two words before it, as a phrase re-anchored 40 words behind to 60 ahead.
///
/// A jump further ahead than the look-ahead reaches ("far") needs three words the engine is
/// confident of (or five in order with one unsure), and unless the two words heard before the
/// phrase moved the cursor with no hesitation since (the speaker was reading), a next heard
/// word the engine is sure of that goes on with the phrase: an aside that reuses a later phrase
/// of the script leaves the cursor where it was.
///
/// Words written with digits or symbols ("220", "£15", "7:30") are also heard as the run of
/// words that says them: a run that begins a reading of such a word among the ones the
/// look-ahead (or a proposed skip) would reach is held back until it ends the reading, and then
/// counts as that one word. So does a run whose last two words or more end a reading, and a
/// run cut short that the script's next word follows. A run that turns out to be something
/// else is taken word by word, as if it had never been held.
///
/// Knows nothing of time. Once its history slots have grown to the words heard, `feed`
/// allocates nothing on a script without such words.
class VoiceTracker {
public:
    static constexpr std::size_t lookahead = 6;
    static constexpr std::size_t searchBack = 40;
    static constexpr std::size_t searchAhead = 60;
    static constexpr std::size_t anchorLength = 3;
    static constexpr std::size_t historyLimit = 8;

    explicit VoiceTracker(std::shared_ptr<const TrackerScript> script, std::size_t start = 0);
    explicit VoiceTracker(std::span<const ScriptToken> tokens, std::size_t start = 0);

    /// The token the speaker is at, from 0 to the number of tokens.
    [[nodiscard]] std::size_t cursor() const { return m_cur; }

    /// Moves the cursor (clamped to the tokens) by other means than speech, such as a jump.
    /// Forgets the heard words and any proposed skip. The cursor may rest on a direction.
    void setCursor(std::size_t tokenIndex);

    /// Takes a batch of heard words in the order spoken; returns the cursor after the last.
    /// `confidence` has one entry per word, or none when every word is confident.
    std::size_t feed(std::span<const std::string> heard,
                     std::span<const WordConfidence> confidence = {});
    std::size_t feed(std::span<const std::string_view> heard);
    std::size_t feed(std::initializer_list<std::string_view> heard);

    /// The speaker has fallen silent (the caller times the silence). A reading whose last two
    /// heard words, both sure, are the script's last two, found nowhere else ahead, ends here:
    /// there is no word after them to confirm them. Returns the cursor.
    std::size_t speakerPaused();

    /// Every word has been passed.
    [[nodiscard]] bool done() const { return m_wi == words().size(); }

    /// Index in `words()` of the next word the speaker should say.
    [[nodiscard]] std::size_t expected() const { return m_wi; }
    /// A skip ahead proposed by the last heard word, waiting for the next to confirm it.
    [[nodiscard]] std::optional<std::size_t> pending() const { return m_pending; }
    /// The last word of a far phrase that the last heard words matched, waiting for the next
    /// heard word to go on with it.
    [[nodiscard]] std::optional<std::size_t> pendingAnchor() const { return m_pendingAnchor; }
    /// The accepted heard words, normalised, oldest first.
    [[nodiscard]] std::vector<std::string> history() const;

    [[nodiscard]] std::span<const TrackerWord> words() const { return m_script->words(); }
    [[nodiscard]] std::size_t tokenCount() const { return m_script->tokenCount(); }
    [[nodiscard]] const std::shared_ptr<const TrackerScript>& script() const { return m_script; }

private:
    struct HistoryEntry {
        std::string word;
        std::u32string letters;
        bool confident = true;
        bool moved = false; ///< the rules moved the cursor on it: it was read from the script
    };

    void feedWord(std::string_view heard, WordConfidence confidence);
    void takeSpoken(const std::string& heard);
    void accept(std::string_view normalized);
    void completeRun();
    [[nodiscard]] std::optional<std::size_t> runStart(const std::string& heard);
    [[nodiscard]] bool similarToExpected(const std::string& heard);
    [[nodiscard]] bool similarToWord(const std::string& heard, std::size_t k);
    void step();
    void advanceTo(std::size_t k);
    [[nodiscard]] const HistoryEntry& recent(std::size_t back) const;
    [[nodiscard]] bool anchorsAt(std::size_t y) const;
    void reanchor();
    // The phrase ending at word y and the two words heard before it are five script words in
    // order, at most one of them unsure: a speaker catching up, even through noise.
    [[nodiscard]] bool fiveInOrder(std::size_t y) const;
    // No word of the whole history moved the cursor: the reader has gone on without it.
    [[nodiscard]] bool lost() const;

    std::shared_ptr<const TrackerScript> m_script;
    std::size_t m_wi = 0;
    std::size_t m_cur = 0;
    std::optional<std::size_t> m_pending;
    std::optional<std::size_t> m_pendingAnchor;
    bool m_confident = true;                          // of the word being fed
    std::array<HistoryEntry, historyLimit> m_history; // a ring; m_historyNext is the oldest
    std::size_t m_historyNext = 0;
    std::size_t m_historySize = 0;
    std::size_t m_wordsSinceHesitation = historyLimit; // accepted since a hesitation was ignored
    std::string m_normalized;                          // scratch, reused for every heard word
    std::u32string m_letters;                          // scratch
    // A run of heard words that so far reads as word m_runWord, not yet handed to the rules;
    // once complete, words that only lengthen the reading ("seven" then "o'clock") are dropped.
    std::optional<std::size_t> m_runWord;
    std::vector<std::string> m_run;
    bool m_runComplete = false;
};

} // namespace tellwave
