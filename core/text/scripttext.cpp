/*
 * Implements the script-text functions on the two scanners. Each public function runs on valid
 * UTF-8 through onValidText, then reads paragraphs and tokens with forEachParagraph and
 * forEachToken, or strips directions with appendWithoutDirections. splitParagraphs, tokenizeScript
 * and scriptStats share one scan, so their paragraph and token counts agree for the same body.
 * excerpt and plainText work on text with its directions removed and then trimmed.
 */
#include "text/scripttext.h"

#include "text/internal/scanner.h"
#include "text/utf8.h"

#include <algorithm>

namespace tellwave {

namespace text_internal {

void appendWithoutDirections(std::string_view text, std::string& out)
{
    const std::size_t size = text.size();
    std::size_t nextClose = std::string_view::npos; // as in forEachToken
    std::size_t pos = 0;
    while (pos < size) {
        if (text[pos] == '[') {
            // The cached "]" is searched again only when it is unknown or already passed; once
            // none is left, it stays at size.
            if (nextClose == std::string_view::npos || (nextClose < size && nextClose < pos)) {
                nextClose = std::min(text.find(']', pos + 1), size);
            }
            // A "[" with no later "]" is copied as text. Otherwise the direction and one following
            // white-space character are dropped, so "Hi [pause] there" gives "Hi there".
            if (nextClose < size) {
                pos = nextClose + 1;
                if (pos < size) {
                    pos += utf8::whitespaceLength(text, pos);
                }
                continue;
            }
        }
        // Plain text up to the next "[" is copied in one piece.
        const std::size_t next = std::min(text.find('[', pos + 1), size);
        out.append(text.substr(pos, next - pos));
        pos = next;
    }
}

} // namespace text_internal

namespace {

using text_internal::forEachParagraph;
using text_internal::forEachToken;

// Runs `f` on `text` read as UTF-8, repairing it first only when it is ill-formed.
template <typename F> auto onValidText(std::string_view text, F&& f)
{
    if (utf8::isValid(text)) {
        return f(text);
    }
    // The repaired copy lives only in this frame, so every caller's f returns owned values, never
    // views into it.
    const std::string fixed = utf8::repaired(text);
    return f(std::string_view(fixed));
}

ScriptStats scriptStatsOfValid(std::string_view text)
{
    ScriptStats stats;
    forEachParagraph(text, [&](std::string_view paragraph) {
        ++stats.paragraphs;
        forEachToken(paragraph, [&](std::string_view token) {
            // Any token starting with "[" counts as a direction, including "[]" or an unclosed
            // "[note", which forEachToken passes on as words.
            ++(token.front() == '[' ? stats.directions : stats.words);
        });
    });
    return stats;
}

} // namespace

std::vector<std::string> splitParagraphs(std::string_view body)
{
    return onValidText(body, [](std::string_view text) {
        std::vector<std::string> paragraphs;
        forEachParagraph(text, [&](std::string_view p) { paragraphs.emplace_back(p); });
        return paragraphs;
    });
}

TokenizedScript tokenizeScript(std::string_view body)
{
    return onValidText(body, [](std::string_view text) {
        TokenizedScript script;
        // About one token per six bytes in running text; a guess, so growth still works.
        script.tokens.reserve(text.size() / 6 + 1);
        forEachParagraph(text, [&](std::string_view paragraph) {
            const std::size_t p = script.paragraphs.size();
            const std::size_t begin = script.tokens.size();
            forEachToken(paragraph, [&](std::string_view token) {
                // i and p are the token's and paragraph's indexes; each paragraph's range spans
                // the tokens pushed during its call.
                script.tokens.push_back(ScriptToken{
                    .i = script.tokens.size(),
                    .text = std::string(token),
                    .isDir = token.front() == '[',
                    .p = p,
                });
            });
            script.paragraphs.push_back(TokenRange{begin, script.tokens.size()});
        });
        return script;
    });
}

ScriptStats scriptStats(std::string_view body)
{
    return onValidText(body, scriptStatsOfValid);
}

std::string excerpt(std::string_view text, std::size_t n)
{
    return onValidText(text, [n](std::string_view valid) {
        std::string cleanedText;
        text_internal::appendWithoutDirections(valid, cleanedText);
        const std::string_view cleaned = text_internal::trimmed(cleanedText);

        std::string shortened;
        std::size_t pieces = 0;
        std::size_t pos = 0;
        while (pos < cleaned.size()) {
            const std::size_t start = pos;
            while (pos < cleaned.size() && utf8::whitespaceLength(cleaned, pos) == 0) {
                pos += utf8::sequenceLength(static_cast<unsigned char>(cleaned[pos]));
            }
            // The check runs after a piece is scanned, so it fires at piece n+1. With n 2, "one
            // two three" gives "one two…", and with n 0 any non-empty text gives only "…".
            if (pieces == n) {
                return shortened + "\u2026";
            }
            if (pieces > 0) {
                shortened.push_back(' ');
            }
            shortened.append(cleaned.substr(start, pos - start));
            ++pieces;
            while (pos < cleaned.size()) {
                const std::size_t ws = utf8::whitespaceLength(cleaned, pos);
                if (ws == 0) {
                    break;
                }
                pos += ws;
            }
        }
        // With n pieces or fewer, the cleaned text comes back with its own spacing, not the single
        // spaces of shortened.
        return std::string(cleaned);
    });
}

std::string plainText(std::string_view body)
{
    return onValidText(body, [](std::string_view text) {
        std::string joined;
        joined.reserve(text.size());
        forEachParagraph(text, [&](std::string_view paragraph) {
            if (!joined.empty()) {
                joined.push_back(' ');
            }
            joined.append(paragraph);
        });
        std::string plain;
        plain.reserve(joined.size());
        // Paragraphs are joined before directions are removed, and the result is trimmed
        // afterwards, so "Hello [x]" ends as "Hello" without the space that stood before the
        // direction.
        text_internal::appendWithoutDirections(joined, plain);
        return std::string(text_internal::trimmed(plain));
    });
}

} // namespace tellwave
