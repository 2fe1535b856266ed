#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tellwave::utf8 {

/// True when `text` is well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
[[nodiscard]] bool isValid(std::string_view text) noexcept;

/// `text` with every ill-formed sequence replaced by U+FFFD, one per maximal subpart, as
/// decoders of the web platform do. Valid input comes back unchanged.
[[nodiscard]] std::string repaired(std::string_view text);

/// Byte length of the white-space character starting at `pos`, or 0 when the character there
/// is not white space. `text` must be valid UTF-8 and `pos` inside it.
///
/// White space is the set that script bodies are cut at: tab, LF, VT, FF, CR, space, U+00A0,
/// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
[[nodiscard]] std::size_t multiByteWhitespaceLength(std::string_view text,
                                                    std::size_t pos) noexcept;

[[nodiscard]] inline std::size_t whitespaceLength(std::string_view text, std::size_t pos) noexcept
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        return (lead == ' ' || (lead >= '\t' && lead <= '\r')) ? 1 : 0;
    }
    return multiByteWhitespaceLength(text, pos);
}

/// Byte length of the character whose lead byte is `lead` in valid UTF-8.
[[nodiscard]] constexpr std::size_t sequenceLength(unsigned char lead) noexcept
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    return lead < 0xF0 ? 3 : 4;
}

} // namespace tellwave::utf8

namespace tellwave {

/// The number of characters (code points) of UTF-8 text.
[[nodiscard]] std::size_t characterCount(std::string_view text);

} // namespace tellwave
