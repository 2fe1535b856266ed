#pragma once

#include "text/utf8.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// The two scans behind every script-text operation. Both expect valid UTF-8.

namespace tellwave::text_internal {

/// Calls `onParagraph(std::string_view)` for each paragraph of `body`: runs of lines that hold
/// something other than white space, each line trimmed, joined by one space. Lines end at LF,
/// CR or CR LF. The view is valid only during the call.
template <typename OnParagraph>
void forEachParagraph(std::string_view body, OnParagraph&& onParagraph)
{
    std::string paragraph;
    const std::size_t size = body.size();
    std::size_t pos = 0;
    while (pos <= size) {
        // One line: find its first and last non-white character.
        std::size_t contentBegin = std::string_view::npos;
        std::size_t contentEnd = 0;
        while (pos < size && body[pos] != '\n' && body[pos] != '\r') {
            const std::size_t ws = utf8::whitespaceLength(body, pos);
            if (ws != 0) {
                pos += ws;
                continue;
            }
            if (contentBegin == std::string_view::npos) {
                contentBegin = pos;
            }
            pos += utf8::sequenceLength(static_cast<unsigned char>(body[pos]));
            contentEnd = pos;
        }
        if (contentBegin == std::string_view::npos) {
            if (!paragraph.empty()) {
                onParagraph(std::string_view(paragraph));
                paragraph.clear();
            }
        } else {
            if (!paragraph.empty()) {
                paragraph.push_back(' ');
            }
            paragraph.append(body.substr(contentBegin, contentEnd - contentBegin));
        }
        if (pos < size && body[pos] == '\r' && pos + 1 < size && body[pos + 1] == '\n') {
            ++pos;
        }
        ++pos;
    }
    if (!paragraph.empty()) {
        onParagraph(std::string_view(paragraph));
    }
}

/// Calls `onToken(std::string_view)` for each token of one paragraph: a "[…]" direction with
/// at least one character inside, or else the longest run of non-white characters.
template <typename OnToken>
void forEachToken(std::string_view paragraph, OnToken&& onToken)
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
        while (pos < size && utf8::whitespaceLength(paragraph, pos) == 0) {
            pos += utf8::sequenceLength(static_cast<unsigned char>(paragraph[pos]));
        }
        onToken(paragraph.substr(start, pos - start));
    }
}

/// Appends `text` with every "[…]" (empty inside included) and at most one white-space character
/// after it removed.
void appendWithoutDirections(std::string_view text, std::string& out);

/// `text` without white space at either end.
[[nodiscard]] std::string_view trimmed(std::string_view text) noexcept;

} // namespace tellwave::text_internal
