#pragma once

#include "text/scripttext.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tellwave {

/// Moves through a tokenised script the way the prompter's controls do. Built once per script;
/// every question is answered without walking the tokens.
class ScriptPosition {
public:
    explicit ScriptPosition(TokenizedScript script);

    [[nodiscard]] const TokenizedScript& script() const { return m_script; }
    [[nodiscard]] std::size_t tokenCount() const { return m_script.tokens.size(); }
    [[nodiscard]] std::size_t paragraphCount() const { return m_script.paragraphs.size(); }
    [[nodiscard]] std::size_t wordCount() const { return m_wordsBefore.back(); }

    [[nodiscard]] std::size_t clamp(std::int64_t cursor) const;
    /// The first token at or after `from` that is not a direction; the token count if none.
    [[nodiscard]] std::size_t nextWordPosition(std::size_t from) const;
    /// The paragraph of the token at the cursor (of the last token at the end); 0 when empty.
    [[nodiscard]] std::size_t currentParagraph(std::size_t cursor) const;
    /// The first token of paragraph `p`, clamped to the paragraphs there are.
    [[nodiscard]] std::size_t paragraphStart(std::int64_t p) const;
    /// The start of the current paragraph when more than two tokens into it, else the start of
    /// the paragraph before (never before the first).
    [[nodiscard]] std::size_t previousParagraph(std::size_t cursor) const;
    [[nodiscard]] std::size_t nextParagraph(std::size_t cursor) const;
    /// Words (tokens that are not directions) before token `cursor`.
    [[nodiscard]] std::size_t wordsBefore(std::size_t cursor) const;

private:
    TokenizedScript m_script;
    std::vector<std::size_t> m_nextWord;    // one more entry than tokens
    std::vector<std::size_t> m_wordsBefore; // one more entry than tokens
};

} // namespace tellwave
