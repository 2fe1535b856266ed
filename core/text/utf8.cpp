/*
 * Checks and repairs UTF-8 and measures its characters. isValid walks the text, skipping eight
 * ASCII bytes at a time when it can and handing each non-ASCII lead byte to wellFormedLength.
 * repaired first runs isValid, so valid text is copied as it is; otherwise it rebuilds the text,
 * putting one replacement character in for each maximal ill-formed subpart that wellFormedLength
 * reports. multiByteWhitespaceLength matches fixed byte patterns and expects valid input, while
 * characterCount only counts bytes that are not continuation bytes.
 */
#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tellwave::utf8 {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `pos`, or 0 with `validPrefix` set to how many bytes
// of it were a valid beginning (the maximal subpart to replace, at least 1).
std::size_t wellFormedLength(std::string_view text, std::size_t pos, std::size_t& validPrefix)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
    const unsigned char lead = at(0);
    std::size_t need = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        // The second-byte range narrows for four leads. After 0xE0 and 0xF0 the raised minimum
        // rejects overlong forms, after 0xED the lowered maximum rejects surrogates, and after
        // 0xF4 it rejects code points past U+10FFFF.
        if (lead == 0xE0) {
            lo = 0xA0;
        } else if (lead == 0xED) {
            hi = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) {
            lo = 0x90;
        } else if (lead == 0xF4) {
            hi = 0x8F;
        }
    } else {
        validPrefix = 1;
        return 0;
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        // Text that ends mid-sequence stops the scan, so the bytes read so far count as the valid
        // prefix to replace.
        if (pos + k >= text.size()) {
            break;
        }
        const unsigned char b = at(k);
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xBF;
        if (b < min || b > max) {
            break;
        }
    }
    if (k > need) {
        return need + 1;
    }
    // k counts the lead byte and each continuation byte accepted. For example, E0 A0 41 gives k =
    // 2: both bytes become one replacement and 41 is read next.
    validPrefix = k;
    return 0;
}

bool isAsciiWord(const char* p)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    // memcpy reads the eight bytes without alignment or aliasing concerns. The mask keeps each
    // byte's top bit, so zero means all eight are ASCII.
    return (word & 0x8080808080808080ULL) == 0;
}

} // namespace

std::size_t multiByteWhitespaceLength(std::string_view text, std::size_t pos) noexcept
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
    const std::size_t left = text.size() - pos;
    switch (byte(0)) {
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

bool isValid(std::string_view text) noexcept
{
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size) {
        if (pos + 8 <= size && isAsciiWord(text.data() + pos)) {
            pos += 8;
            continue;
        }
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        std::size_t prefix = 0;
        const std::size_t len = wellFormedLength(text, pos, prefix);
        if (len == 0) {
            return false;
        }
        pos += len;
    }
    return true;
}

std::string repaired(std::string_view text)
{
    if (isValid(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            out.push_back(text[pos]);
            ++pos;
            continue;
        }
        std::size_t prefix = 0;
        const std::size_t len = wellFormedLength(text, pos, prefix);
        if (len == 0) {
            out.append(kReplacement);
            // prefix is at least 1, so the loop always advances.
            pos += prefix;
        } else {
            out.append(text.substr(pos, len));
            pos += len;
        }
    }
    return out;
}

} // namespace tellwave::utf8

namespace tellwave {

std::size_t characterCount(std::string_view text)
{
    // Counts every byte that is not a continuation byte (10xxxxxx), so a two-byte letter counts
    // once. Ill-formed text is counted the same way, byte by byte.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

} // namespace tellwave
