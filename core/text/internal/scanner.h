#pragma once

#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The two scans behind every script-text operation. Both expect valid UTF-8.

namespace tellwave::text_internal {

enum class ByteClass : unsigned char {
    Ordinary,   ///< never starts white space: letters, punctuation, UTF-8 continuation bytes
    Space,      ///< one-byte white space other than a line end
    LineEnd,    ///< LF or CR
    MaybeSpace, ///< lead byte of a multi-byte character that may be white space
};

/// Class of every byte value. In valid UTF-8 a continuation byte never looks like a lead, so a
/// scan can step byte by byte and ask utf8::whitespaceLength only at MaybeSpace bytes.
inline constexpr auto kByteClasses = [] {
    std::array<ByteClass, 256> classes{};
    for (const unsigned char b : {'\t', '\v', '\f', ' '}) {
        classes.at(b) = ByteClass::Space;
    }
    classes.at('\n') = ByteClass::LineEnd;
    classes.at('\r') = ByteClass::LineEnd;
    for (const unsigned char b : {0xC2, 0xE1, 0xE2, 0xE3, 0xEF}) {
        classes.at(b) = ByteClass::MaybeSpace;
    }
    return classes;
}();

/// `text` without white space at either end.
inline std::string_view trimmed(std::string_view text) noexcept
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t ws = utf8::whitespaceLength(text, begin);
        if (ws == 0) {
            break;
        }
        begin += ws;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t last = end - 1;
        while (last > begin && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) {
            --last;
        }
        if (utf8::whitespaceLength(text, last) != end - last) {
            break;
        }
        end = last;
    }
    return text.substr(begin, end - begin);
}

/// Calls `onParagraph(std::string_view)` for each paragraph of `body`: runs of lines that hold
/// something other than white space, each line trimmed, joined by one space. Lines end at LF,
/// CR or CR LF. The view is valid only during the call.
template <typename OnParagraph>
void forEachParagraph(std::string_view body, OnParagraph&& onParagraph)
{
    const std::size_t size = body.size();
    const auto findFrom = [&](char c, std::size_t from) {
        return std::min(body.find(c, from), size);
    };
    // Next LF and CR, each searched again only once passed, so lines are found at memchr speed.
    std::size_t nextLf = findFrom('\n', 0);
    std::size_t nextCr = findFrom('\r', 0);
    std::string paragraph;
    std::size_t pos = 0;
    while (true) {
        if (nextLf < pos) {
            nextLf = findFrom('\n', pos);
        }
        if (nextCr < pos) {
            nextCr = findFrom('\r', pos);
        }
        const std::size_t lineEnd = std::min(nextLf, nextCr);
        const std::string_view line = trimmed(body.substr(pos, lineEnd - pos));
        if (line.empty()) {
            if (!paragraph.empty()) {
                onParagraph(std::string_view(paragraph));
                paragraph.clear();
            }
        } else {
            if (!paragraph.empty()) {
                paragraph.push_back(' ');
            }
            paragraph.append(line);
        }
        if (lineEnd == size) {
            break;
        }
        pos = lineEnd + 1;
        if (body[lineEnd] == '\r' && pos < size && body[pos] == '\n') {
            ++pos;
        }
    }
    if (!paragraph.empty()) {
        onParagraph(std::string_view(paragraph));
    }
}

/// Position of the first byte at or after `pos` that may begin white space (ASCII controls and
/// space, or any non-ASCII byte), or `size`. Skips eight plain bytes at a time.
inline std::size_t skipPlainBytes(std::string_view text, std::size_t pos) noexcept
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const std::size_t size = text.size();
    while (pos + 8 <= size) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + pos, sizeof word);
        // Bytes below 0x21 or with the high bit set. Borrows only travel upwards, so the lowest
        // flagged byte is always a true one.
        const std::uint64_t flagged =
            ((word - kOnes * 0x21) & ~word & kHighBits) | (word & kHighBits);
        if (flagged != 0) {
            return pos + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
        }
        pos += 8;
    }
    while (pos < size &&
           kByteClasses[static_cast<unsigned char>(text[pos])] == ByteClass::Ordinary) {
        ++pos;
    }
    return pos;
}

/// Calls `onToken(std::string_view)` for each token of one paragraph: a "[…]" direction with
/// at least one character inside, or else the longest run of non-white characters.
template <typename OnToken> void forEachToken(std::string_view paragraph, OnToken&& onToken)
{
    const std::size_t size = paragraph.size();
    // Position of the next "]" (size when there is none further on), kept between brackets so
    // that a run of "[" without a "]" costs one scan in all, not one per bracket.
    std::size_t nextClose = std::string_view::npos;
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t ws = utf8::whitespaceLength(paragraph, pos);
        if (ws != 0) {
            pos += ws;
            continue;
        }
        const std::size_t start = pos;
        if (paragraph[pos] == '[') {
            if (nextClose == std::string_view::npos || (nextClose < size && nextClose < pos)) {
                nextClose = std::min(paragraph.find(']', pos + 1), size);
            }
            if (nextClose < size && nextClose > pos + 1) {
                pos = nextClose + 1;
                onToken(paragraph.substr(start, pos - start));
                continue;
            }
        }
        ++pos;
        while (true) {
            pos = skipPlainBytes(paragraph, pos);
            if (pos == size || utf8::whitespaceLength(paragraph, pos) != 0) {
                break;
            }
            ++pos;
        }
        onToken(paragraph.substr(start, pos - start));
    }
}

/// Appends `text` with every "[…]" (empty inside included) and at most one white-space character
/// after it removed.
void appendWithoutDirections(std::string_view text, std::string& out);

} // namespace tellwave::text_internal
