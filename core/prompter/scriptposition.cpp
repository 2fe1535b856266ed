/*
 * Precomputes, for every cursor index, the next non-direction token and the count of non-direction
 * tokens before it, so word lookups need no walk. Paragraph moves read each token's paragraph and
 * each paragraph's first token from the script itself.
 */
#include "prompter/scriptposition.h"

#include <algorithm>
#include <utility>

namespace tellwave {

ScriptPosition::ScriptPosition(TokenizedScript script)
    : m_script(std::move(script))
{
    const std::size_t count = m_script.tokens.size();
    // The extra entry for the end position lets lookups clamped to tokenCount() stay in range.
    m_nextWord.assign(count + 1, count);
    m_wordsBefore.assign(count + 1, 0);
    // Filled backwards, so a direction takes its successor's answer: for the tokens word, dir, dir
    // the table is 0, 3, 3, 3.
    for (std::size_t i = count; i-- > 0;) {
        m_nextWord[i] = m_script.tokens[i].isDir ? m_nextWord[i + 1] : i;
    }
    for (std::size_t i = 0; i < count; ++i) {
        m_wordsBefore[i + 1] = m_wordsBefore[i] + (m_script.tokens[i].isDir ? 0 : 1);
    }
}

std::size_t ScriptPosition::clamp(std::int64_t cursor) const
{
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(cursor, 0, static_cast<std::int64_t>(tokenCount())));
}

std::size_t ScriptPosition::nextWordPosition(std::size_t from) const
{
    return m_nextWord[std::min(from, tokenCount())];
}

std::size_t ScriptPosition::currentParagraph(std::size_t cursor) const
{
    if (tokenCount() == 0) {
        return 0;
    }
    return m_script.tokens[std::min(cursor, tokenCount() - 1)].p;
}

std::size_t ScriptPosition::paragraphStart(std::int64_t p) const
{
    if (paragraphCount() == 0) {
        return 0;
    }
    const auto last = static_cast<std::int64_t>(paragraphCount()) - 1;
    return m_script.paragraphs[static_cast<std::size_t>(std::clamp<std::int64_t>(p, 0, last))]
        .begin;
}

std::size_t ScriptPosition::previousParagraph(std::size_t cursor) const
{
    const std::size_t p = currentParagraph(cursor);
    const std::size_t start = paragraphStart(static_cast<std::int64_t>(p));
    // Within the first two tokens of a paragraph, a step back goes to the paragraph before;
    // paragraphStart clamps the -1 of the first paragraph back to paragraph 0.
    if (cursor > start + 2) {
        return start;
    }
    return paragraphStart(static_cast<std::int64_t>(p) - 1);
}

std::size_t ScriptPosition::nextParagraph(std::size_t cursor) const
{
    return paragraphStart(static_cast<std::int64_t>(currentParagraph(cursor)) + 1);
}

std::size_t ScriptPosition::wordsBefore(std::size_t cursor) const
{
    return m_wordsBefore[std::min(cursor, tokenCount())];
}

} // namespace tellwave
