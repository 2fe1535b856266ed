#pragma once

#include <array>
#include <string>
#include <string_view>

// How script words and heard words are folded before they are compared, so that "Glass," on the
// page, "glass" from the engine and "15" against "fifteen" meet as the same word.

namespace tellwave {

/// A digit form that speech engines write out in words.
struct SpokenNumber {
    std::string_view key;  ///< the folded word
    std::string_view word; ///< what it is matched as
};

/// Only whole folded words are mapped: "3d" and "21" stay as they are.
inline constexpr std::array<SpokenNumber, 24> spokenNumbers = {{
    {"0", "zero"},     {"1", "one"},        {"2", "two"},       {"3", "three"},
    {"4", "four"},     {"5", "five"},       {"6", "six"},       {"7", "seven"},
    {"8", "eight"},    {"9", "nine"},       {"10", "ten"},      {"11", "eleven"},
    {"12", "twelve"},  {"13", "thirteen"},  {"14", "fourteen"}, {"15", "fifteen"},
    {"16", "sixteen"}, {"17", "seventeen"}, {"18", "eighteen"}, {"19", "nineteen"},
    {"20", "twenty"},  {"1st", "first"},    {"2nd", "second"},  {"3rd", "third"},
}};

/// Hesitation sounds, ignored unless the script itself has one at the expected place.
inline constexpr std::array<std::string_view, 14> hesitationWords = {
    "um", "umm", "uh", "uhh", "uhm", "er", "erm", "ah", "ahh", "eh", "hmm", "hm", "mm", "mhm"};

/// The word lower-cased (Unicode default case mapping, no locale), reduced to its letters and
/// numbers (general categories L and N), then mapped through `spokenNumbers`. May be empty.
/// Ill-formed UTF-8 sequences are dropped like punctuation.
[[nodiscard]] std::string normalizeWord(std::string_view word);

/// `normalizeWord` into `out`, reusing its capacity: no allocation once `out` has grown to fit.
void normalizeWordInto(std::string_view word, std::string& out);

/// The table's word for a folded word, or the folded word itself.
[[nodiscard]] std::string_view spokenForm(std::string_view folded) noexcept;

[[nodiscard]] bool isHesitationWord(std::string_view normalized) noexcept;

} // namespace tellwave
