/*
 * Draws wavy spell-check underlines over a text field. It listens for layout updates of the
 * document, changes in its own geometry and changes of documentTop, and each of these only
 * schedules a polish. updatePolish walks the visible blocks and collects a Wave for every
 * SpellCheckUnderline format range, one per text line it crosses. It stores them in m_waves only
 * when they differ. paint reads m_waves and draws each one as a zigzag of quadratic curves.
 */
#include "scripts/spellunderlines.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tellwave {

namespace {

// The wave's peak height in pixels. It is also the margin for keeping waves that sit just outside
// the item.
constexpr qreal kAmplitude = 1.5;
// The width of one rise or one fall, so a full wave repeats every 4 pixels.
constexpr qreal kHalfPeriod = 2.0;

} // namespace

SpellUnderlines::SpellUnderlines(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , m_color(0xE5, 0x48, 0x4D)
{
    setAntialiasing(true);
}

void SpellUnderlines::setDocument(QQuickTextDocument* document)
{
    if (document == m_document) {
        return;
    }
    // Both the old document and its layout must be disconnected, or their relayouts would keep
    // polishing this item.
    if (!m_textDocument.isNull()) {
        disconnect(m_textDocument, nullptr, this, nullptr);
        disconnect(m_textDocument->documentLayout(), nullptr, this, nullptr);
    }
    m_document = document;
    m_textDocument = document != nullptr ? document->textDocument() : nullptr;
    if (!m_textDocument.isNull()) {
        // Every relayout reports here: an edit, a re-wrap, or new formats from the highlighter.
        const auto follow = [this] { polish(); };
        QAbstractTextDocumentLayout* layout = m_textDocument->documentLayout();
        connect(layout, &QAbstractTextDocumentLayout::update, this, follow);
        connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, follow);
    }
    // Runs even for a null document, so that updatePolish clears the previous document's waves.
    polish();
    emit documentChanged();
}

void SpellUnderlines::setDocumentTop(qreal top)
{
    if (qFuzzyCompare(top, m_documentTop)) {
        return;
    }
    m_documentTop = top;
    polish();
    emit documentTopChanged();
}

void SpellUnderlines::setColor(const QColor& color)
{
    if (color == m_color) {
        return;
    }
    m_color = color;
    // The color only matters when painting, so repainting is enough and the waves are not
    // recomputed.
    update();
    emit colorChanged();
}

void SpellUnderlines::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The item's height bounds the visible range of blocks, so a resize can change which waves are
    // in view.
    polish();
}

void SpellUnderlines::updatePolish()
{
    std::vector<Wave> waves;
    if (!m_textDocument.isNull()) {
        QAbstractTextDocumentLayout* layout = m_textDocument->documentLayout();
        const qreal top = m_documentTop;
        const qreal bottom = top + height();
        // Only the paragraphs in view: a long script has thousands.
        const int first = layout->hitTest(QPointF(0, std::max<qreal>(top, 0)), Qt::FuzzyHit);
        for (QTextBlock block = m_textDocument->findBlock(std::max(first, 0)); block.isValid();
             block = block.next()) {
            const QRectF rect = layout->blockBoundingRect(block);
            // Blocks come in document order, so the first one starting below the view ends the
            // walk.
            if (rect.top() > bottom) {
                break;
            }
            const QTextLayout* text = block.layout();
            // Moves the line positions from the block layout's own coordinates into document
            // coordinates.
            const QPointF origin = rect.topLeft() - text->boundingRect().topLeft();
            for (const QTextLayout::FormatRange& range : text->formats()) {
                if (range.format.underlineStyle() != QTextCharFormat::SpellCheckUnderline) {
                    continue;
                }
                // A word can break over lines: a stretch of wave on each.
                int from = range.start;
                const int end = range.start + range.length;
                // For example, a range with start 10 and length 8 ends at 18. If the first line
                // ends at 14, it gets a wave from 10 to 14, and the next line gets one from 14 to
                // 18.
                while (from < end) {
                    const QTextLine line = text->lineForTextPosition(from);
                    if (!line.isValid()) {
                        break;
                    }
                    const int to = std::min(end, line.textStart() + line.textLength());
                    // Sits a little below the baseline: 0.45 of the descent, but at least 2 px. A
                    // descent of 4 gives 1.8, raised to 2.0. Subtracting top puts the result in
                    // item coordinates.
                    const qreal y = origin.y() + line.y() + line.ascent() +
                                    std::max<qreal>(2.0, line.descent() * 0.45) - top;
                    if (to > from && y > -kAmplitude && y < height() + kAmplitude) {
                        waves.push_back({origin.x() + line.cursorToX(from),
                                         origin.x() + line.cursorToX(to), y});
                    }
                    // If the line made no progress, the loop would otherwise spin on the same
                    // position forever.
                    if (to <= from) {
                        break;
                    }
                    from = to;
                }
            }
        }
    }
    // Typing moves the text far more often than the underlines in view: draw only when they move.
    if (waves != m_waves) {
        // countChanged fires only when the number of waves changes, not when the same number of
        // waves move.
        const bool counted = waves.size() != m_waves.size();
        m_waves = std::move(waves);
        update();
        if (counted) {
            emit countChanged();
        }
    }
}

void SpellUnderlines::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_color, 1.1));
    for (const Wave& wave : m_waves) {
        QPainterPath path(QPointF(wave.x1, wave.y));
        qreal x = wave.x1;
        bool up = true;
        while (x < wave.x2) {
            const qreal next = std::min(x + kHalfPeriod, wave.x2);
            // The control point sits at twice the amplitude because a quadratic curve reaches only
            // half its control offset. The peak is therefore 1.5 px. For a wave from 0 to 5 this
            // gives curves 0–2 up, 2–4 down and a short 4–5 up.
            path.quadTo(QPointF((x + next) / 2, wave.y + (up ? -kAmplitude : kAmplitude) * 2),
                        QPointF(next, wave.y));
            up = !up;
            x = next;
        }
        painter->drawPath(path);
    }
}

} // namespace tellwave
