#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Whether a heard word is close enough to a script word to count as it. Lengths and edits count
// code points, so an accented letter is one character like any other.

namespace tellwave {

/// Levenshtein distance of `a` and `b` when it is at most `limit`; otherwise some value above
/// `limit` (often `limit` + 1, returned as soon as no alignment can stay within it).
[[nodiscard]] std::size_t boundedEditDistance(std::u32string_view a, std::u32string_view b,
                                              std::size_t limit);

/// Two normalised words are similar when equal, or when the shorter has 6 or more characters
/// and they are at most 2 edits apart, or 4 or 5 characters and at most 1 edit apart. Words of
/// 1 to 3 characters must be equal; an empty word is similar to nothing.
[[nodiscard]] bool similarWords(std::u32string_view a, std::u32string_view b);

/// The same for normalised words in UTF-8.
[[nodiscard]] bool similarWords(std::string_view a, std::string_view b);

/// The code points of valid UTF-8 `text`, appended to `out` (ill-formed bytes are skipped).
void appendCodePoints(std::string_view text, std::u32string& out);

} // namespace tellwave
