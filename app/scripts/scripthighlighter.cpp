/*
 * Colours bracketed directions and underlines misspelled words, one paragraph at a time, inside
 * highlightBlock. setSpelling ties the highlighter to a checker: a new verdict re-reads the whole
 * document, and an added word re-reads only the paragraphs that show it. setTypingAt records where
 * an edit left the caret, so the word there is skipped. caretMoved or releaseTyping later clears
 * that position and re-reads its paragraph so the word gets its verdict.
 */
#include "scripts/scripthighlighter.h"

#include "library/editorrules.h"
#include "library/spellwords.h"
#include "scripts/spellchecking.h"

#include <QTextDocument>
#include <QTextLayout>

#include <string_view>

namespace tellwave {

ScriptHighlighter::ScriptHighlighter(QObject* parent)
    : QSyntaxHighlighter(parent)
    , m_amber(0xF5, 0xA5, 0x24)
    , m_misspelled(misspelledFormat())
{}

QTextCharFormat ScriptHighlighter::misspelledFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(QColor(0xE5, 0x48, 0x4D));
    return format;
}

void ScriptHighlighter::setSpelling(SpellChecking* spelling)
{
    // Giving the same checker again returns here, so its signals are never connected twice.
    if (spelling == m_spelling) {
        return;
    }
    if (!m_spelling.isNull()) {
        // The old checker's signals must stop re-reading this document once another takes its
        // place.
        disconnect(m_spelling, nullptr, this, nullptr);
    }
    m_spelling = spelling;
    if (!m_spelling.isNull()) {
        connect(m_spelling, &SpellChecking::verdictsChanged, this,
                &QSyntaxHighlighter::rehighlight);
        connect(m_spelling, &SpellChecking::wordsAdded, this, &ScriptHighlighter::recheckWords);
    }
    if (document() != nullptr) {
        rehighlight();
    }
}

void ScriptHighlighter::setTypingAt(int position)
{
    m_typingAt = position;
}

void ScriptHighlighter::caretMoved(int position)
{
    if (position != m_typingAt) {
        releaseTyping();
    }
}

void ScriptHighlighter::releaseTyping()
{
    // The position is read before it is cleared, so its paragraph can still be found. Clearing it
    // first means the re-read below no longer skips the word.
    const int typed = m_typingAt;
    m_typingAt = -1;
    // A paragraph is re-read only when highlightBlock actually left a word bare, so a plain caret
    // move costs nothing.
    if (m_typedBare && document() != nullptr) {
        m_typedBare = false;
        const QTextBlock block = document()->findBlock(typed);
        if (block.isValid()) {
            rehighlightBlock(block);
        }
    }
}

void ScriptHighlighter::highlightBlock(const QString& text)
{
    const QStringView view(text);
    const std::u16string_view line(view.utf16(), static_cast<std::size_t>(view.size()));
    for (const DirectionSpan& span : directionSpans(line)) {
        setFormat(static_cast<int>(span.start), static_cast<int>(span.end - span.start), m_amber);
    }
    // Directions are coloured even when no spelling checker is available.
    if (m_spelling.isNull() || !m_spelling->available()) {
        return;
    }
    // The typing position in this paragraph's own offsets. With a caret at 57 and the paragraph
    // starting at 50 this gives 7, so a word at 3 of length 4 (3 to 7, end included) is skipped.
    // At -1 it is negative and never matches.
    const qsizetype typing = m_typingAt - currentBlock().position();
    for (const SpellWord& word : spellWords(line)) {
        const auto start = static_cast<qsizetype>(word.start);
        const auto length = static_cast<qsizetype>(word.end - word.start);
        if (typing >= start && typing <= start + length) {
            m_typedBare = true;
            continue;
        }
        if (m_spelling->isMisspelled(view.sliced(start, length))) {
            setFormat(static_cast<int>(start), static_cast<int>(length), m_misspelled);
        }
    }
}

void ScriptHighlighter::recheckWords(const QStringList& words)
{
    // Adding a word happens now and then; walking every paragraph's few formats is cheap, and
    // re-reading only the paragraphs that show the word keeps a long script from pausing.
    QTextDocument* doc = document();
    if (doc == nullptr) {
        return;
    }
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // Only spell-check underlines whose text is one of the added words (ignoring case) cause a
        // re-read.
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline &&
                words.contains(block.text().mid(range.start, range.length), Qt::CaseInsensitive)) {
                rehighlightBlock(block);
                // The whole paragraph is re-read, so its other ranges need no checking.
                break;
            }
        }
    }
}

} // namespace tellwave
