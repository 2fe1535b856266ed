#pragma once

#include "speech/hypothesisdelivery.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// What the system engine is told to expect while a script is read: its words in order, a
/// word written with digits or symbols ("220", "£2.50") as each of the ways it is said.
struct ScriptLanguageModel {
    /// Every word the decoder may say (the script's own and the hesitation words), sorted.
    std::vector<std::string> vocabulary;
    /// A trigram model in ARPA form: after two words in a row, most likely the word the script
    /// has after them (0.85 of the mass); backing off, after one word, the words the script has
    /// after it (0.85), and then every word of the vocabulary, so that skips, restarts and
    /// fillers are still heard. The two words before tell apart the places of a word the script
    /// says more than once ("work out what" and "say out loud").
    std::string arpa;
    /// Each script word and the word after it, sentence ends or not; the first word follows
    /// "<s>".
    std::shared_ptr<const ScriptWordPairs> wordPairs;
};

/// The form a script word is looked up and spoken in: lower case, letters with inner
/// apostrophes and hyphens, digits up to twenty written out; empty when the word is not
/// speakable that way (other numbers, symbols, letters outside ASCII).
[[nodiscard]] std::string speakableWord(std::string_view tokenText);

/// The model of a script body (directions are left out).
[[nodiscard]] ScriptLanguageModel buildScriptLanguageModel(std::string_view body);

} // namespace tellwave
