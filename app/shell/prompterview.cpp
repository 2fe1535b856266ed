#include "shell/prompterview.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tellwave {

namespace {

constexpr int kSlideMs = 350;
constexpr int kDimMs = 250;
constexpr int kOpacityMs = 250;
constexpr int kCrewOpacityMs = 600;
constexpr int kWarningMs = 350;
constexpr double kSpokenWordAlpha = 0.28;
constexpr double kSpokenDirectionAlpha = 0.35;
constexpr double kFadeSolidShare = 0.55;

const QColor kText(0xf2, 0xf0, 0xea);
const QColor kDirection(0xf5, 0xb5, 0x44);
const QColor kWarning(0xe8, 0x35, 0x2b);

// The browser's "ease": cubic-bezier(0.25, 0.1, 0.25, 1).
QEasingCurve easeCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

PrompterView::PrompterView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , m_slide(new QVariantAnimation(this))
    , m_ticker(new QVariantAnimation(this))
    , m_opacity(new QVariantAnimation(this))
    , m_warning(new QVariantAnimation(this))
{
    setOpaquePainting(true);
    m_time.start();
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(easeCurve());
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scroll = value.toDouble();
        emit scrollChanged();
        update();
    });
    m_ticker->setDuration(kDimMs);
    m_ticker->setStartValue(0.0);
    m_ticker->setEndValue(1.0);
    connect(m_ticker, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(m_ticker, &QVariantAnimation::finished, this, [this] {
        const qint64 at = now();
        std::erase_if(m_fades, [at](const Fade& fade) { return at - fade.startedAt >= kDimMs; });
        update();
    });
    m_opacity->setDuration(kOpacityMs);
    connect(m_opacity, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownOpacity = value.toDouble();
        update();
    });
    m_warning->setDuration(kWarningMs);
    connect(m_warning, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_warningMix = value.toDouble();
        update();
    });
    m_look = lookFor();
}

PrompterView::~PrompterView() = default;

void PrompterView::setBody(const QString& body)
{
    if (body == m_body) {
        return;
    }
    m_body = body;
    m_script = tokenizeScript(body.toStdString());
    // A new script starts again from nothing spoken.
    m_fades.clear();
    m_cursor = std::min(m_cursor, m_script.tokens.size());
    invalidateLayout();
    emit bodyChanged();
}

void PrompterView::setCursor(int cursor)
{
    const std::size_t next =
        std::min(static_cast<std::size_t>(std::max(cursor, 0)), m_script.tokens.size());
    if (next == m_cursor) {
        return;
    }
    // Only the tokens passed over change style: marked going forward, unmarked going back.
    const bool marking = next > m_cursor;
    // Fades are in time order, and a finished one no longer says anything.
    const qint64 at = now();
    while (!m_fades.empty() && at - m_fades.front().startedAt >= kDimMs) {
        m_fades.pop_front();
    }
    m_fades.push_back({std::min(m_cursor, next), std::max(m_cursor, next), marking, at});
    m_cursor = next;
    m_ticker->stop();
    m_ticker->start();
    placeCursor(true);
    emit cursorChanged();
}

void PrompterView::setLookName(const QString& name)
{
    if (name == m_lookName) {
        return;
    }
    m_lookName = name;
    invalidateLayout();
    emit lookChanged();
}

void PrompterView::setTextSize(int size)
{
    if (size == m_textSize) {
        return;
    }
    m_textSize = size;
    invalidateLayout();
    emit lookChanged();
}

void PrompterView::setWidthPct(int widthPct)
{
    if (widthPct == m_widthPct) {
        return;
    }
    m_widthPct = widthPct;
    invalidateLayout();
    emit lookChanged();
}

void PrompterView::setFontKind(const QString& kind)
{
    if (kind == m_fontKind) {
        return;
    }
    m_fontKind = kind;
    invalidateLayout();
    emit lookChanged();
}

void PrompterView::setTextOpacity(qreal opacity)
{
    if (qFuzzyCompare(opacity, m_textOpacity)) {
        return;
    }
    m_textOpacity = opacity;
    m_opacity->stop();
    m_opacity->setDuration(m_crewMode ? kCrewOpacityMs : kOpacityMs);
    m_opacity->setStartValue(m_shownOpacity);
    m_opacity->setEndValue(opacity);
    if (isVisible() && m_placed) {
        m_opacity->start();
    } else {
        m_shownOpacity = opacity;
    }
    emit textOpacityChanged();
    update();
}

void PrompterView::setShowGuide(bool show)
{
    if (show != m_showGuide) {
        m_showGuide = show;
        emit decorChanged();
        update();
    }
}

void PrompterView::setShowFade(bool show)
{
    if (show != m_showFade) {
        m_showFade = show;
        emit decorChanged();
        update();
    }
}

void PrompterView::setCrewMode(bool on)
{
    if (on != m_crewMode) {
        m_crewMode = on;
        emit decorChanged();
    }
}

void PrompterView::setCrewWarning(bool on)
{
    if (on == m_crewWarning) {
        return;
    }
    m_crewWarning = on;
    m_warning->stop();
    m_warning->setStartValue(m_warningMix);
    m_warning->setEndValue(on ? 1.0 : 0.0);
    m_warning->start();
    emit decorChanged();
}

double PrompterView::spokenAt(std::size_t token) const
{
    const double settled = token < m_cursor ? 1.0 : 0.0;
    const qint64 at = now();
    for (auto fade = m_fades.rbegin(); fade != m_fades.rend(); ++fade) {
        if (token < fade->begin || token >= fade->end) {
            continue;
        }
        const double progress =
            std::clamp(static_cast<double>(at - fade->startedAt) / kDimMs, 0.0, 1.0);
        if (progress >= 1.0) {
            return settled;
        }
        return fade->marking ? progress : 1.0 - progress;
    }
    return settled;
}

PrompterLook PrompterView::lookFor() const
{
    const std::string font = m_fontKind == QLatin1String("dyslexic") ? "dyslexic" : "atkinson";
    PrompterLook look;
    if (m_lookName == QLatin1String("standard")) {
        look = standardLook();
    } else if (m_lookName == QLatin1String("phone")) {
        look = phoneLook();
    } else if (m_lookName == QLatin1String("remote")) {
        look = remoteLook();
    } else {
        return scaledLook(isPhoneLayout(width()), m_textSize, m_widthPct, font);
    }
    look.widthPct = m_widthPct;
    look.font = font;
    return look;
}

void PrompterView::invalidateLayout()
{
    m_layoutDirty = true;
    polish();
    update();
}

void PrompterView::relayoutNow()
{
    relayout();
}

void PrompterView::relayout()
{
    m_layoutDirty = false;
    m_look = lookFor();
    m_frame = prompterFrame(m_look, width(), height());
    m_font = QFont(m_look.font == "dyslexic" ? QStringLiteral("OpenDyslexic")
                                             : QStringLiteral("Atkinson Hyperlegible"));
    m_font.setPixelSize(std::max(1, static_cast<int>(m_look.fontSize)));
    m_italic = m_font;
    m_italic.setItalic(true);
    const QFontMetricsF plain(m_font);
    const QFontMetricsF italic(m_italic);
    m_layout = PrompterLayout(
        m_script, m_look, m_frame.columnWidth(), [&](std::string_view text, bool direction) {
            const QString string =
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            return (direction ? italic : plain).horizontalAdvance(string);
        });
    m_texts.assign(m_script.tokens.size(), QStaticText());
    emit geometryUpdated();
    placeCursor(m_placed);
}

void PrompterView::placeCursor(bool animate)
{
    if (m_layoutDirty) {
        return;
    }
    slideTo(m_layout.scrollTarget(m_cursor), animate);
}

void PrompterView::slideTo(double target, bool animate)
{
    const bool first = !m_placed && width() > 0 && height() > 0;
    if (first) {
        m_placed = true;
    }
    if (target == m_target &&
        (m_slide->state() == QAbstractAnimation::Running || m_scroll == target)) {
        return;
    }
    m_target = target;
    m_slide->stop();
    if (!animate || first || m_crewMode || !isVisible()) {
        m_scroll = target;
        emit scrollChanged();
        update();
        return;
    }
    m_slide->setStartValue(m_scroll);
    m_slide->setEndValue(target);
    m_slide->start();
}

void PrompterView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        invalidateLayout();
        // Re-placing after a resize is not a move of the cursor: no slide.
        relayout();
    }
}

void PrompterView::paint(QPainter* painter)
{
    if (m_layoutDirty) {
        relayout();
    }
    const double w = width();
    const double h = height();
    painter->fillRect(QRectF(0, 0, w, h), Qt::black);
    const double lineHeight = m_look.lineHeight;

    if (m_showGuide) {
        QColor band(Qt::white);
        band.setAlphaF(static_cast<float>(m_look.bandAlpha));
        painter->fillRect(QRectF(0, m_frame.readingLineY - lineHeight / 2, w, lineHeight), band);
    }

    // Text: only the lines that can be seen.
    const double top = m_frame.columnTop - m_scroll;
    const std::size_t firstLine = m_layout.lineAt(-top);
    const std::size_t lastLine = m_layout.lineAt(h - top) + 1;
    const auto [begin, end] = m_layout.piecesOfLines(firstLine, lastLine);
    const QFontMetricsF plain(m_font);
    const QFontMetricsF italic(m_italic);
    const double opacity = m_shownOpacity;
    painter->setRenderHint(QPainter::TextAntialiasing);
    for (std::size_t i = begin; i < end; ++i) {
        const TextPiece& piece = m_layout.pieces()[i];
        const ScriptToken& token = m_script.tokens[piece.token];
        const QFontMetricsF& metrics = token.isDir ? italic : plain;
        const double spoken = spokenAt(piece.token);
        const double floor = token.isDir ? kSpokenDirectionAlpha : kSpokenWordAlpha;
        QColor colour = mix(token.isDir ? kDirection : kText, kWarning, m_warningMix);
        colour.setAlphaF(static_cast<float>((1.0 - spoken * (1.0 - floor)) * opacity));
        painter->setPen(colour);
        painter->setFont(token.isDir ? m_italic : m_font);
        const double y = top + piece.y + (lineHeight - metrics.height()) / 2;
        const QPointF at(m_frame.columnLeft + piece.x, y);
        if (piece.begin == 0 && piece.length == token.text.size()) {
            QStaticText& text = m_texts[piece.token];
            if (text.text().isEmpty()) {
                text.setText(QString::fromStdString(token.text));
                text.setTextFormat(Qt::PlainText);
                text.setPerformanceHint(QStaticText::AggressiveCaching);
            }
            painter->drawStaticText(at, text);
        } else {
            const std::string_view part =
                std::string_view(token.text).substr(piece.begin, piece.length);
            painter->drawText(QPointF(at.x(), at.y() + metrics.ascent()),
                              QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())));
        }
    }

    if (m_showFade && m_look.fadeHeight > 0) {
        QLinearGradient fade(0, 0, 0, m_look.fadeHeight);
        fade.setColorAt(0, Qt::black);
        fade.setColorAt(kFadeSolidShare, Qt::black);
        fade.setColorAt(1, QColor(0, 0, 0, 0));
        painter->fillRect(QRectF(0, 0, w, m_look.fadeHeight), fade);
    }

    if (m_showGuide) {
        QPainterPath arrow;
        const double y = m_frame.readingLineY;
        arrow.moveTo(0, y - m_look.arrowH / 2);
        arrow.lineTo(m_look.arrowW, y);
        arrow.lineTo(0, y + m_look.arrowH / 2);
        arrow.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(arrow, kDirection);
    }
}

} // namespace tellwave
