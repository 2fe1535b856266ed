#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QTextDocument;

namespace tellwave {

/// Draws the wavy underline of the misspelled words of a text field's document, for the part of
/// the field in view only. Qt Quick 6.4 draws no spell-check underline of its own, so the words'
/// format (set by `ScriptHighlighter`) only marks them and this item, laid over the field's text,
/// draws the waves.
class SpellUnderlines : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    /// Where the item's top is in the document's own coordinates.
    Q_PROPERTY(qreal documentTop READ documentTop WRITE setDocumentTop NOTIFY documentTopChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    /// How many stretches of wave are drawn (a word broken over two lines is two).
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit SpellUnderlines(QQuickItem* parent = nullptr);

    [[nodiscard]] QQuickTextDocument* document() const { return m_document; }
    void setDocument(QQuickTextDocument* document);
    [[nodiscard]] qreal documentTop() const { return m_documentTop; }
    void setDocumentTop(qreal top);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);
    [[nodiscard]] int count() const { return static_cast<int>(m_waves.size()); }

    void paint(QPainter* painter) override;

signals:
    void documentChanged();
    void documentTopChanged();
    void colorChanged();
    void countChanged();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    /// One stretch of wave: from x1 to x2 along y, in the item's coordinates.
    struct Wave {
        qreal x1 = 0;
        qreal x2 = 0;
        qreal y = 0;

        bool operator==(const Wave&) const = default;
    };

    QPointer<QQuickTextDocument> m_document;
    QPointer<QTextDocument> m_textDocument;
    qreal m_documentTop = 0;
    QColor m_color;
    std::vector<Wave> m_waves;
};

} // namespace tellwave
