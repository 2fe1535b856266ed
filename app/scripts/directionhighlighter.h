#pragma once

#include <QColor>
#include <QSyntaxHighlighter>

namespace tellwave {

/// Colours bracketed directions in a text document, line by line: from "[" to the next "]" on
/// the line, or to its end when unclosed. Only the look changes; the text stays plain.
class DirectionHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit DirectionHighlighter(QObject* parent = nullptr);

protected:
    void highlightBlock(const QString& text) override;

private:
    QColor m_amber;
};

} // namespace tellwave
