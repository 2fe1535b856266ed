#pragma once

#include <QColor>
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace tellwave {

class SpellChecking;

/// The look of a script body in its own document, paragraph by paragraph, so that an edit
/// re-reads only the paragraphs it touched: bracketed directions coloured (from "[" to the next
/// "]" on the line, or to its end when unclosed) and misspelled words given the spell-check
/// underline, in one pass. Only the look changes; the text stays plain.
class ScriptHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit ScriptHighlighter(QObject* parent = nullptr);

    /// Underlines what `spelling` finds misspelled, and follows its changes; nullptr for none.
    void setSpelling(SpellChecking* spelling);

    /// Leaves the word touching `position`, where an edit has just put the caret, without its
    /// underline: a word still being typed is not misspelled yet. It gets its underline once the
    /// caret goes elsewhere (`caretMoved`) or spelling is asked for (`releaseTyping`).
    void setTypingAt(int position);
    void caretMoved(int position);
    void releaseTyping();

    /// The format of a misspelled word.
    [[nodiscard]] static QTextCharFormat misspelledFormat();

protected:
    void highlightBlock(const QString& text) override;

private:
    /// Re-reads the paragraphs where one of `words` is underlined.
    void recheckWords(const QStringList& words);

    QColor m_amber;
    QTextCharFormat m_misspelled;
    QPointer<SpellChecking> m_spelling;
    int m_typingAt = -1;
    /// Whether a word was left without its verdict at `m_typingAt`.
    bool m_typedBare = false;
};

} // namespace tellwave
