#pragma once

#include "prompter/prompterlayout.h"
#include "prompter/prompterlook.h"
#include "text/scripttext.h"

#include <QElapsedTimer>
#include <QFont>
#include <QQuickPaintedItem>
#include <QStaticText>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <vector>

class QVariantAnimation;

namespace tellwave {

/// The prompter display: the script in large light text on black, the reading line at 34 %
/// with its band and arrow, spoken words dimmed, and the text moved a whole line at a time.
///
/// The script is laid out once per text, look and width (`PrompterLayout`); a cursor move only
/// works out the new scroll target and records the range of tokens it passed, so it costs the
/// same for ten words and ten thousand. Only the lines on screen are drawn.
class PrompterView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY bodyChanged)
    Q_PROPERTY(int cursor READ cursor WRITE setCursor NOTIFY cursorChanged)
    Q_PROPERTY(QString lookName READ lookName WRITE setLookName NOTIFY lookChanged)
    Q_PROPERTY(int textSize READ textSize WRITE setTextSize NOTIFY lookChanged)
    Q_PROPERTY(int widthPct READ widthPct WRITE setWidthPct NOTIFY lookChanged)
    Q_PROPERTY(QString fontKind READ fontKind WRITE setFontKind NOTIFY lookChanged)
    Q_PROPERTY(qreal textOpacity READ textOpacity WRITE setTextOpacity NOTIFY textOpacityChanged)
    Q_PROPERTY(bool showGuide READ showGuide WRITE setShowGuide NOTIFY decorChanged)
    Q_PROPERTY(bool showFade READ showFade WRITE setShowFade NOTIFY decorChanged)
    Q_PROPERTY(bool crewMode READ crewMode WRITE setCrewMode NOTIFY decorChanged)
    Q_PROPERTY(bool crewWarning READ crewWarning WRITE setCrewWarning NOTIFY decorChanged)
    Q_PROPERTY(qreal readingLineY READ readingLineY NOTIFY geometryUpdated)
    Q_PROPERTY(qreal lineHeight READ lineHeight NOTIFY geometryUpdated)
    Q_PROPERTY(qreal scrollOffset READ scrollOffset NOTIFY scrollChanged)

public:
    explicit PrompterView(QQuickItem* parent = nullptr);
    ~PrompterView() override;

    [[nodiscard]] QString body() const { return m_body; }
    void setBody(const QString& body);
    [[nodiscard]] int cursor() const { return static_cast<int>(m_cursor); }
    void setCursor(int cursor);
    /// "scaled" (the live prompter, phone layout by width), "standard", "phone" or "remote".
    [[nodiscard]] QString lookName() const { return m_lookName; }
    void setLookName(const QString& name);
    [[nodiscard]] int textSize() const { return m_textSize; }
    void setTextSize(int size);
    [[nodiscard]] int widthPct() const { return m_widthPct; }
    void setWidthPct(int widthPct);
    [[nodiscard]] QString fontKind() const { return m_fontKind; }
    void setFontKind(const QString& kind);
    [[nodiscard]] qreal textOpacity() const { return m_textOpacity; }
    void setTextOpacity(qreal opacity);
    [[nodiscard]] bool showGuide() const { return m_showGuide; }
    void setShowGuide(bool show);
    [[nodiscard]] bool showFade() const { return m_showFade; }
    void setShowFade(bool show);
    [[nodiscard]] bool crewMode() const { return m_crewMode; }
    void setCrewMode(bool on);
    [[nodiscard]] bool crewWarning() const { return m_crewWarning; }
    void setCrewWarning(bool on);

    [[nodiscard]] qreal readingLineY() const { return m_frame.readingLineY; }
    [[nodiscard]] qreal lineHeight() const { return m_look.lineHeight; }
    /// Where the column is drawn now (mid-slide, between the old target and the new).
    [[nodiscard]] qreal scrollOffset() const { return m_scroll; }
    /// Where the column is going.
    [[nodiscard]] qreal scrollTarget() const { return m_target; }
    [[nodiscard]] const PrompterLook& look() const { return m_look; }
    [[nodiscard]] const PrompterLayout& layout() const { return m_layout; }
    /// 1 for a token drawn as spoken, 0 as unspoken, between while it fades.
    [[nodiscard]] double spokenAt(std::size_t token) const;
    /// Lays out again now rather than at the next frame (tests, benchmarks).
    void relayoutNow();

    void paint(QPainter* painter) override;

signals:
    void bodyChanged();
    void cursorChanged();
    void lookChanged();
    void textOpacityChanged();
    void decorChanged();
    void geometryUpdated();
    void scrollChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    struct Fade {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool marking = false;
        qint64 startedAt = 0;
    };

    void invalidateLayout();
    void relayout();
    void placeCursor(bool animate);
    void slideTo(double target, bool animate);
    [[nodiscard]] PrompterLook lookFor() const;
    [[nodiscard]] qint64 now() const { return m_time.elapsed(); }

    QString m_body;
    TokenizedScript m_script;
    std::size_t m_cursor = 0;
    QString m_lookName = QStringLiteral("scaled");
    int m_textSize = 46;
    int m_widthPct = 80;
    QString m_fontKind = QStringLiteral("atkinson");
    qreal m_textOpacity = 1;
    qreal m_shownOpacity = 1;
    bool m_showGuide = true;
    bool m_showFade = true;
    bool m_crewMode = false;
    bool m_crewWarning = false;
    qreal m_warningMix = 0;

    PrompterLook m_look;
    PrompterFrame m_frame;
    PrompterLayout m_layout;
    bool m_layoutDirty = true;
    bool m_placed = false;
    QFont m_font;
    QFont m_italic;
    mutable std::vector<QStaticText> m_texts; // per token, made when first drawn
    std::deque<Fade> m_fades;
    double m_scroll = 0;
    double m_target = 0;
    QElapsedTimer m_time;
    QVariantAnimation* m_slide;
    QVariantAnimation* m_ticker; // redraws while fades run
    QVariantAnimation* m_opacity;
    QVariantAnimation* m_warning;
};

} // namespace tellwave
