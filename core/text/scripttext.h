#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one reading of a script body that every screen shares: paragraphs, tokens, counts and
// excerpts. All functions are pure, take any bytes (ill-formed UTF-8 is read with U+FFFD) and
// run in one linear pass.

namespace tellwave {

/// One token of a body: a bracketed direction or a word with its punctuation.
struct ScriptToken {
    std::size_t i = 0;  ///< position in TokenizedScript::tokens
    std::string text;   ///< exactly as written
    bool isDir = false; ///< the text starts with "["
    std::size_t p = 0;  ///< paragraph index

    bool operator==(const ScriptToken&) const = default;
};

/// Half-open range of token positions that make up one paragraph.
struct TokenRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    [[nodiscard]] std::size_t size() const { return end - begin; }
    bool operator==(const TokenRange&) const = default;
};

/// A tokenised body. Paragraphs are consecutive, non-empty slices of `tokens`.
struct TokenizedScript {
    std::vector<TokenRange> paragraphs;
    std::vector<ScriptToken> tokens;

    [[nodiscard]] std::span<const ScriptToken> paragraph(std::size_t p) const
    {
        const TokenRange range = paragraphs.at(p);
        return std::span<const ScriptToken>(tokens).subspan(range.begin, range.size());
    }
    bool operator==(const TokenizedScript&) const = default;
};

struct ScriptStats {
    std::size_t words = 0;
    std::size_t directions = 0;
    std::size_t paragraphs = 0;

    bool operator==(const ScriptStats&) const = default;
};

/// Standard reading pace for lists, cards and summaries, in words per minute.
inline constexpr int kStandardWpm = 150;

[[nodiscard]] std::vector<std::string> splitParagraphs(std::string_view body);
[[nodiscard]] TokenizedScript tokenizeScript(std::string_view body);
[[nodiscard]] ScriptStats scriptStats(std::string_view body);

/// The first `n` words of `text` with directions removed, followed by "…" when there were more.
[[nodiscard]] std::string excerpt(std::string_view text, std::size_t n = 4);

/// The body as one line: paragraphs joined by spaces, directions removed.
[[nodiscard]] std::string plainText(std::string_view body);

} // namespace tellwave
