#pragma once

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QPainter;

// One frame of an edit drawn with QPainter: the same drawing serves the editor's preview and the
// exported video, so what the user sees is what the file holds. Pictures come in decoded.

namespace tellwave {

struct FrameBubble {
    QImage visual;
    std::string corner = "bl";
    std::string size = "m";
    std::string shape = "circle";
};

struct FrameOverlay {
    QImage visual;
    /// "full" or "pip".
    std::string layout = "full";
};

struct FrameDescription {
    /// A null or zero-width picture counts as absent.
    QImage main;
    /// "contain" or "cover".
    std::string mainFit = "cover";
    std::optional<FrameBubble> bubble;
    /// In the edit's overlay order.
    std::vector<FrameOverlay> overlays;
    std::optional<std::string> caption;
    /// "bar" or "bold".
    std::string captionStyle = "bar";
};

/// A caption set for one frame size: worked out once, drawn on every frame that shows it.
struct CaptionLayout {
    QFont font;
    QStringList lines;
    double widest = 0;
    double firstMiddle = 0;
    double lineHeight = 0;
    int fontSize = 0;
    bool bold = false;
    /// The outlined lines of a "bold" caption.
    QPainterPath path;
    /// The baselines' left ends of the lines.
    std::vector<QPointF> origins;
    /// The caption as painted, placed at `at` in the frame.
    QImage picture;
    QPoint at;
};

/// The last few captions laid out. Not shared between threads: each drawing thread keeps its own.
class CaptionLayouts {
public:
    /// `maxWidth` is part of the key since a bubble in a bottom corner narrows the caption.
    const CaptionLayout& layoutFor(const std::string& text, int frameWidth, int frameHeight,
                                   const std::string& style,
                                   const std::optional<FrameBubble>& drawnBubble);
    [[nodiscard]] int laidOut() const { return m_laidOut; }

private:
    struct Entry {
        std::string text;
        int frameWidth = 0;
        int frameHeight = 0;
        std::string style;
        double maxWidth = 0;
        CaptionLayout layout;
    };
    std::vector<Entry> m_entries;
    int m_laidOut = 0;
};

/// The families a caption asks for, in order.
[[nodiscard]] QStringList captionFamilies();

/// Draws `frame` over the `width` × `height` area at the painter's origin.
void drawFrame(QPainter& painter, int width, int height, const FrameDescription& frame,
               CaptionLayouts& captions);

/// What `drawFrame` paints over the main picture: the bubble, the overlays and the caption.
void drawOverMain(QPainter& painter, int width, int height, const FrameDescription& frame,
                  CaptionLayouts& captions);

/// The areas `drawOverMain` paints within, grown to multiples of `grain` pixels (or the frame's
/// edge) and those that meet merged into one; outside them the main picture shows unchanged.
/// Lets export draw over a picture already in the encoder's format by converting only these.
[[nodiscard]] std::vector<QRect> areasOverMain(int width, int height, const FrameDescription& frame,
                                               CaptionLayouts& captions, int grain = 1);

/// For a single frame: lays its caption out afresh.
void drawFrame(QPainter& painter, int width, int height, const FrameDescription& frame);

} // namespace tellwave
