#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What the script editor's spell checking reads. Offsets are UTF-16 code units within one line,
// as the editor's highlighter sees a paragraph.
namespace tellwave {

/// One word to look up: [start, end) of the line.
struct SpellWord {
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const SpellWord&) const = default;
};

/// The words of one line that spell checking looks up, in order. A word is letters (with their
/// combining marks), joined by an apostrophe or a hyphen between two letters; any other
/// character ends it. Left out: directions (the spans `directionSpans` colours), web addresses
/// and e-mail addresses or handles (the whole run of text between spaces), words with a digit,
/// abbreviations in capitals (also with a plural "s" or "'s": "CDs", "NASA's") and single letters.
[[nodiscard]] std::vector<SpellWord> spellWords(std::u16string_view line);

/// The dictionary to check with, "en_GB" or "en_US": the one of the prompter's language
/// ("en-GB", "en-US"; empty when none is set), else American English when the system's locale is
/// ("en_US", "en_US.UTF-8"), else British English.
[[nodiscard]] std::string spellDictionary(std::string_view language, std::string_view systemLocale);

} // namespace tellwave
