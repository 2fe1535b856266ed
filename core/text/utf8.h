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
[[nodiscard]] inline std::size_t whitespaceLength(std::string_view text, std::size_t pos) noexcept
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return (lead == ' ' || (lead >= '\t' && lead <= '\r')) ? 1 : 0;
    }
    const std::size_t left = text.size() - pos;
    switch (lead) {
    case 0xC2:
        return (left >= 2 && byte(1) == 0xA0) ? 2 : 0;
    case 0xE1:
        return (left >= 3 && byte(1) == 0x9A && byte(2) == 0x80) ? 3 : 0;
    case 0xE2: {
        if (left < 3) {
            return 0;
        }
        const unsigned char b1 = byte(1);
        const unsigned char b2 = byte(2);
        if (b1 == 0x80) {
            return (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) ? 3 : 0;
        }
        return (b1 == 0x81 && b2 == 0x9F) ? 3 : 0;
    }
    case 0xE3:
        return (left >= 3 && byte(1) == 0x80 && byte(2) == 0x80) ? 3 : 0;
    case 0xEF:
        return (left >= 3 && byte(1) == 0xBB && byte(2) == 0xBF) ? 3 : 0;
    default:
        return 0;
    }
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
