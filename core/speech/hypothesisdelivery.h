#pragma once

#include "speech/soundalikewords.h"

#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tellwave {

/// A word of a decoder's best guess, with its start and end in seconds from the utterance's
/// start.
struct GuessedWord {
    std::string word;
    double start = 0;
    double end = 0;

    bool operator==(const GuessedWord&) const = default;
};

/// Consecutive words of a script (across sentence ends) as the decoder spells them, each pair
/// as "first second"; "<s> word" for the word a reading starts with; "word </s>" for a word
/// that ends a sentence and "</s> word" for one that begins one.
using ScriptWordPairs = std::set<std::string, std::less<>>;
/// The marks of `ScriptWordPairs`, the language model's own.
inline constexpr std::string_view sentenceStart = "<s>";
inline constexpr std::string_view sentenceEnd = "</s>";

/// Chooses which words of a decoder's best guess to hand on while the utterance goes on. The
/// guess is revised at almost every block, and a word handed on can't be taken back, so a word
/// waits until two consecutive guesses agree on it and on every word before it. A word the
/// script doesn't lead to from the last word handed on is more often a mishearing that the
/// next guesses correct, so it also waits until the guess has run `holdSeconds` past its end;
/// once it has gone, the script may also lead to the next word from the word before it. A word
/// out of order that sounds almost like one the script leads to ("they" where the script has
/// "hey") is most often that word misheard: it goes at once, as the script's word. So does a
/// sentence's first word after another sentence's last when the guess goes on with the script's
/// word after it: the reader left a sentence out.
/// The delivered words only grow; at the utterance's end the final guess supplies the rest.
class HypothesisDelivery {
public:
    static constexpr double holdSeconds = 0.5;

    explicit HypothesisDelivery(std::shared_ptr<const ScriptWordPairs> pairs,
                                std::shared_ptr<const SoundAlikeWords> alikes = {});

    /// The decoder's guess after a block, `now` seconds into the utterance.
    void update(std::vector<GuessedWord> guess, double now);
    /// The decoder's final guess for the utterance: every word past those delivered is.
    void finish(const std::vector<GuessedWord>& guess);
    /// A new utterance; the last word delivered stays the context of the next.
    void startUtterance();

    /// The words handed on in this utterance, oldest first (a sound-alike as the script's word).
    [[nodiscard]] const std::vector<GuessedWord>& delivered() const { return m_delivered; }

private:
    [[nodiscard]] std::size_t firstUndelivered(std::span<const GuessedWord> guess) const;
    [[nodiscard]] bool inScript(std::string_view first, std::string_view second);
    [[nodiscard]] bool followsInScript(const std::string& word);
    [[nodiscard]] bool startsAnotherSentence(const std::string& word, const std::string& next);
    /// The word to hand on for one heard (itself or a sound-alike), and whether it is in order.
    [[nodiscard]] std::pair<const std::string*, bool> placed(const std::string& heard);
    void deliver(const GuessedWord& heard, const std::string& handedOn, bool inOrder);

    std::shared_ptr<const ScriptWordPairs> m_pairs;
    std::shared_ptr<const SoundAlikeWords> m_alikes;
    std::vector<std::string> m_heard; ///< the delivered words as the decoder spelled them
    std::vector<GuessedWord> m_previous;
    std::vector<GuessedWord> m_delivered;
    std::string m_lastWord{sentenceStart};   ///< the last non-hesitation word delivered, ever
    std::string m_wordBefore{sentenceStart}; ///< the non-hesitation word delivered before that
    std::string m_lastHeard;   ///< m_lastWord as heard, when it was a sound-alike of it
    bool m_lastInOrder = true; ///< the script leads to m_lastWord from m_wordBefore
    std::string m_pair;        ///< scratch for lookups
};

} // namespace tellwave
