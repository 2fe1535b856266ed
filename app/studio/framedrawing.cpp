/*
 * Draws one frame of an edit with QPainter: a black fill unless the main picture covers the frame,
 * the main picture, then the bubble, the overlays and the caption over it. drawFrame does the fill
 * and the main picture and hands the rest to drawOverMain, while areasOverMain repeats
 * drawOverMain's placements and checks but only returns the rectangles they reach. Captions pass
 * through CaptionLayouts, which keeps up to eight laid-out captions. For each one, layCaption
 * wraps and places the lines, and renderCaption paints them once into an image that every frame
 * just blends in.
 */
#include "studio/framedrawing.h"

#include "studio/framerules.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace tellwave {

namespace {

// kCaptionsKept counts cache entries. The bubble, shadow, outline and pip margin and radius are
// fractions of the frame's shorter side. The pip widths are fractions of the frame's width, and
// the last four are fractions of the caption's font size.
constexpr std::size_t kCaptionsKept = 8;
constexpr double kBubbleRadius = 0.03;
constexpr double kShadowBlur = 0.03;
constexpr double kShadowDrop = 0.008;
constexpr double kOutlineWidth = 0.005;
constexpr double kPipWideWidth = 0.36;
constexpr double kPipTallWidth = 0.5;
constexpr double kPipMargin = 0.04;
constexpr double kPipRadius = 0.02;
constexpr double kBoldOutline = 0.18;
constexpr double kBarPadX = 0.6;
constexpr double kBarPadY = 0.35;
constexpr double kBarRadius = 0.3;
// Layers that stand in for a blurred shadow: a real blur per frame costs more than the frame.
constexpr int kShadowLayers = 6;

// The width check also keeps drawCover from dividing by a zero width.
bool present(const QImage& image)
{
    return !image.isNull() && image.width() > 0;
}

// Scales the image so that it fills the box, then crops the overflow evenly from both sides. For
// example, a 1920×1080 image in a 1080×1080 box gets scale max(0.5625, 1) = 1 and a source 1080
// wide starting at x = 420, so 420 pixels go from each side.
void drawCover(QPainter& painter, const QRectF& box, const QImage& image)
{
    const double scale = std::max(box.width() / image.width(), box.height() / image.height());
    const double sourceWidth = box.width() / scale;
    const double sourceHeight = box.height() / scale;
    const QRectF source((image.width() - sourceWidth) / 2, (image.height() - sourceHeight) / 2,
                        sourceWidth, sourceHeight);
    painter.drawImage(box, image, source);
}

// A picture of the frame's exact size is drawn unscaled. Any fit other than "contain" is drawn as
// cover.
void drawMain(QPainter& painter, int width, int height, const FrameDescription& frame)
{
    const QImage& image = frame.main;
    if (image.width() == width && image.height() == height) {
        painter.drawImage(QPoint(0, 0), image);
        return;
    }
    if (frame.mainFit == "contain") {
        // Letterboxes by taking the smaller scale. For example, 1280×720 in 1080×1920 gives scale
        // 0.84375, a 1080×607.5 picture, and y = 656.25, so it is centred vertically.
        const double scale =
            std::min(double(width) / image.width(), double(height) / image.height());
        const double w = image.width() * scale;
        const double h = image.height() * scale;
        painter.drawImage(QRectF((width - w) / 2, (height - h) / 2, w, h), image);
        return;
    }
    drawCover(painter, QRectF(0, 0, width, height), image);
}

// The box comes from the same bubbleBox call that areasOverMain uses, so the drawing stays inside
// the area reported for it. Order matters: shadow, black fill, clipped picture, then outline on
// top.
void drawBubble(QPainter& painter, int width, int height, const FrameBubble& bubble)
{
    const double e = std::min(width, height);
    const BubbleBox placed =
        bubbleBox(width, height, Bubble{true, bubble.corner, bubble.size, bubble.shape});
    const QRectF box(placed.box.x, placed.box.y, placed.box.width, placed.box.height);
    QPainterPath shape;
    if (bubble.shape == "circle") {
        shape.addEllipse(box);
    } else {
        const int radius = roundPixels(e * kBubbleRadius);
        shape.addRoundedRect(box, radius, radius);
    }

    const double blur = e * kShadowBlur;
    const QPainterPath shadow = shape.translated(0, e * kShadowDrop);
    painter.setPen(Qt::NoPen);
    // Six strokes centred on the path, each with alpha 0.075, with widths from the whole blur down
    // to a sixth of it. Near the edge all six overlap and further out fewer do, so the shadow
    // fades over half the blur on each side.
    for (int layer = kShadowLayers; layer >= 1; --layer) {
        // Wide faint rings under narrow ones add up to a soft edge of about the blur's width.
        QPen ring(QColor::fromRgbF(0, 0, 0, 0.45F / kShadowLayers), blur * layer / kShadowLayers);
        ring.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(shadow, ring);
    }
    painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, 0.45F));
    // The black fill shows through any transparent parts of the bubble's picture instead of the
    // shadow.
    painter.fillPath(shape, Qt::black);

    painter.save();
    painter.setClipPath(shape);
    drawCover(painter, box, bubble.visual);
    painter.restore();

    // The outline is never thinner than 2 pixels.
    painter.strokePath(shape,
                       QPen(QColor::fromRgbF(1, 1, 1, 0.92F), std::max(2.0, e * kOutlineWidth)));
}

// Places the picture-in-picture box in the top-right corner, inset by the margin from the top and
// right. Its width is 0.36 of the frame on a wide frame and 0.5 otherwise, including square
// frames. Its height follows the picture's aspect. For 1920×1080 with a 1280×720 picture,
// roundPixels gives about 691×389 with a margin of 43, so x = 1186.
QRectF pipBox(int width, int height, const QImage& visual)
{
    const double e = std::min(width, height);
    const int boxWidth = roundPixels(width * (width > height ? kPipWideWidth : kPipTallWidth));
    const int boxHeight =
        roundPixels(double(boxWidth) * visual.height() / std::max(1, visual.width()));
    const int margin = roundPixels(e * kPipMargin);
    return {double(width - boxWidth - margin), double(margin), double(boxWidth), double(boxHeight)};
}

// Any layout other than "pip" covers the whole frame. A pip gets rounded corners but no shadow or
// outline.
void drawOverlay(QPainter& painter, int width, int height, const FrameOverlay& overlay)
{
    if (overlay.layout != "pip") {
        drawCover(painter, QRectF(0, 0, width, height), overlay.visual);
        return;
    }
    const double e = std::min(width, height);
    const int radius = roundPixels(e * kPipRadius);
    const QRectF box = pipBox(width, height, overlay.visual);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.save();
    painter.setClipPath(shape);
    drawCover(painter, box, overlay.visual);
    painter.restore();
}

// layCaption ends by calling renderCaption, which is defined further down, after paintCaption.
void renderCaption(int width, CaptionLayout& layout);

// The bar is the widest line plus 0.6 font sizes on each side, starting half a line above the
// first line's middle, with 0.35 font sizes of padding. For font 40, widest 600, line height 50,
// two lines, first middle 900 and width 1920, this gives x 636, y 861, and 648×128.
QRectF barBox(int width, const CaptionLayout& layout)
{
    const double s = layout.fontSize;
    const double barWidth = layout.widest + 2 * s * kBarPadX;
    return {(width - barWidth) / 2, layout.firstMiddle - layout.lineHeight / 2 - s * kBarPadY,
            barWidth, layout.lineHeight * double(layout.lines.size()) + 2 * s * kBarPadY};
}

// Wraps with the same font metrics used to draw, so the measured widths match what is painted.
// Each line is centred horizontally. A bold caption also gathers its glyph outlines into the path.
CaptionLayout layCaption(const std::string& text, int width, int height, const std::string& style,
                         const CaptionMetrics& metrics)
{
    CaptionLayout layout;
    layout.bold = style == "bold";
    layout.fontSize = metrics.fontSize;
    layout.lineHeight = metrics.lineHeight;
    layout.font.setFamilies(captionFamilies());
    layout.font.setStyleHint(QFont::SansSerif);
    layout.font.setPixelSize(std::max(1, metrics.fontSize));
    layout.font.setWeight(static_cast<QFont::Weight>(metrics.weight));

    QString written = QString::fromStdString(text);
    if (metrics.upperCase) {
        written = written.toUpper();
    }
    const QFontMetricsF fontMetrics(layout.font);
    const std::vector<std::string> lines =
        wrapCaption(written.toStdString(), metrics.maxWidth, [&](std::string_view part) {
            return fontMetrics.horizontalAdvance(
                QString::fromUtf8(part.data(), qsizetype(part.size())));
        });
    const int count = int(lines.size());
    layout.firstMiddle = metrics.firstMiddle(width, height, count);
    // Lines stand by their vertical middle: the baseline sits half the glyph box below it.
    const double baselineBelowMiddle = (fontMetrics.ascent() - fontMetrics.descent()) / 2;
    for (int index = 0; index < count; ++index) {
        const QString line = QString::fromStdString(lines[std::size_t(index)]);
        const double lineWidth = fontMetrics.horizontalAdvance(line);
        layout.widest = std::max(layout.widest, lineWidth);
        const QPointF origin((width - lineWidth) / 2,
                             layout.firstMiddle + index * layout.lineHeight + baselineBelowMiddle);
        layout.lines.append(line);
        layout.origins.push_back(origin);
        if (layout.bold) {
            layout.path.addText(origin, layout.font, line);
        }
    }
    renderCaption(width, layout);
    return layout;
}

// For bold, the black stroke is drawn first and the white fill after it, so the fill hides the
// stroke's inner half and leaves an outline outside the letters.
void paintCaption(QPainter& painter, int width, const CaptionLayout& layout)
{
    const double s = layout.fontSize;
    if (layout.bold) {
        QPen outline(Qt::black, s * kBoldOutline);
        outline.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(layout.path, outline);
        painter.fillPath(layout.path, Qt::white);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.62F));
    painter.drawRoundedRect(barBox(width, layout), s * kBarRadius, s * kBarRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::white);
    painter.setFont(layout.font);
    for (qsizetype index = 0; index < layout.lines.size(); ++index) {
        painter.drawText(layout.origins[std::size_t(index)], layout.lines[index]);
    }
}

// Stroking and setting text cost more than the rest of a frame: the caption is painted once
// into a picture of its own, and each frame only blends that in.
void renderCaption(int width, CaptionLayout& layout)
{
    // With no lines the picture stays null, and both callers skip a null picture.
    if (layout.lines.isEmpty()) {
        return;
    }
    // Bold bounds grow by a whole font size, well past the outline's half-width of 0.09 font
    // sizes. The bar grows by one pixel for its antialiased edge. toAlignedRect rounds outward to
    // whole pixels.
    const QRectF bounds =
        layout.bold ? layout.path.boundingRect().adjusted(-layout.fontSize, -layout.fontSize,
                                                          layout.fontSize, layout.fontSize)
                    : barBox(width, layout).adjusted(-1, -1, 1, 1);
    const QRect area = bounds.toAlignedRect();
    layout.picture = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    layout.picture.fill(Qt::transparent);
    layout.at = area.topLeft();
    QPainter painter(&layout.picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Translates the painter so the frame coordinates used in the layout land inside the smaller
    // picture.
    painter.translate(-area.topLeft());
    paintCaption(painter, width, layout);
}

} // namespace

QStringList captionFamilies()
{
    return {QStringLiteral("Atkinson Hyperlegible"), QStringLiteral("Arial"),
            QStringLiteral("sans-serif")};
}

// Metrics come first because maxWidth, which is part of the key, depends on the bubble. A hit does
// not move its entry, so when the cache is full the oldest inserted entry is dropped, not the
// least used one. A new entry can invalidate references returned earlier.
const CaptionLayout& CaptionLayouts::layoutFor(const std::string& text, int frameWidth,
                                               int frameHeight, const std::string& style,
                                               const std::optional<FrameBubble>& drawnBubble)
{
    std::optional<Bubble> bubble;
    if (drawnBubble) {
        bubble = Bubble{true, drawnBubble->corner, drawnBubble->size, drawnBubble->shape};
    }
    const CaptionMetrics metrics = captionMetrics(frameWidth, frameHeight, style, bubble);
    for (const Entry& entry : m_entries) {
        if (entry.text == text && entry.frameWidth == frameWidth &&
            entry.frameHeight == frameHeight && entry.style == style &&
            entry.maxWidth == metrics.maxWidth) {
            return entry.layout;
        }
    }
    if (m_entries.size() >= kCaptionsKept) {
        m_entries.erase(m_entries.begin());
    }
    ++m_laidOut;
    m_entries.push_back(Entry{text, frameWidth, frameHeight, style, metrics.maxWidth,
                              layCaption(text, frameWidth, frameHeight, style, metrics)});
    return m_entries.back().layout;
}

// save and restore keep the render hints from outliving the call.
void drawFrame(QPainter& painter, int width, int height, const FrameDescription& frame,
               CaptionLayouts& captions)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // An opaque picture of the frame's size covers it whole: the fill would be painted over.
    const bool mainCovers = present(frame.main) && frame.main.width() == width &&
                            frame.main.height() == height && !frame.main.hasAlphaChannel();
    if (!mainCovers) {
        painter.fillRect(QRect(0, 0, width, height), Qt::black);
    }
    if (present(frame.main)) {
        drawMain(painter, width, height, frame);
    }
    drawOverMain(painter, width, height, frame, captions);
    painter.restore();
}

// Applies the same presence checks as drawOverMain, so every painted area is reported.
std::vector<QRect> areasOverMain(int width, int height, const FrameDescription& frame,
                                 CaptionLayouts& captions, int grain)
{
    const QRect whole(0, 0, width, height);
    const double e = std::min(width, height);
    std::vector<QRect> areas;
    const auto add = [&](const QRectF& box, double spread) {
        areas.push_back(box.adjusted(-spread, -spread, spread, spread).toAlignedRect() & whole);
    };
    std::optional<FrameBubble> drawnBubble;
    if (frame.bubble && present(frame.bubble->visual)) {
        drawnBubble = frame.bubble;
        const BubbleBox placed =
            bubbleBox(width, height,
                      Bubble{true, frame.bubble->corner, frame.bubble->size, frame.bubble->shape});
        // The shadow's rings and drop, and the outline's half, reach past the box.
        add(QRectF(placed.box.x, placed.box.y, placed.box.width, placed.box.height),
            e * (kShadowBlur + kShadowDrop) + std::max(2.0, e * kOutlineWidth) + 2);
    }
    for (const FrameOverlay& overlay : frame.overlays) {
        if (!present(overlay.visual)) {
            continue;
        }
        if (overlay.layout == "pip") {
            add(pipBox(width, height, overlay.visual), 2);
        } else {
            areas.push_back(whole);
        }
    }
    if (frame.caption && !frame.caption->empty()) {
        const CaptionLayout& layout =
            captions.layoutFor(*frame.caption, width, height, frame.captionStyle, drawnBubble);
        if (!layout.picture.isNull()) {
            areas.push_back(QRect(layout.at, layout.picture.size()) & whole);
        }
    }
    std::erase_if(areas, [](const QRect& area) { return area.isEmpty(); });
    for (QRect& area : areas) {
        // Left and top round down to the grain, and right and bottom round up, capped at the
        // frame. For example, grain 16 with x 37 and width 100 gives 32 to 144.
        const int left = area.left() / grain * grain;
        const int top = area.top() / grain * grain;
        const int right = std::min(width, (area.left() + area.width() + grain - 1) / grain * grain);
        const int bottom =
            std::min(height, (area.top() + area.height() + grain - 1) / grain * grain);
        area = QRect(left, top, right - left, bottom - top);
    }
    // Areas that meet become one, so that nothing is painted twice.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < areas.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < areas.size() && !merged; ++j) {
                if (areas[i].intersects(areas[j])) {
                    areas[i] |= areas[j];
                    areas.erase(areas.begin() + std::ptrdiff_t(j));
                    merged = true;
                }
            }
        }
    }
    return areas;
}

// The caption comes last so it sits above the bubble and overlays. Overlays keep the edit's order.
void drawOverMain(QPainter& painter, int width, int height, const FrameDescription& frame,
                  CaptionLayouts& captions)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only a bubble that is actually drawn is passed on, so one without a picture does not narrow
    // the caption.
    std::optional<FrameBubble> drawnBubble;
    if (frame.bubble && present(frame.bubble->visual)) {
        drawnBubble = frame.bubble;
        drawBubble(painter, width, height, *frame.bubble);
    }
    for (const FrameOverlay& overlay : frame.overlays) {
        if (present(overlay.visual)) {
            drawOverlay(painter, width, height, overlay);
        }
    }
    if (frame.caption && !frame.caption->empty()) {
        const CaptionLayout& layout =
            captions.layoutFor(*frame.caption, width, height, frame.captionStyle, drawnBubble);
        if (!layout.picture.isNull()) {
            painter.drawImage(layout.at, layout.picture);
        }
    }
    painter.restore();
}

// Uses a fresh cache, so the caption is laid out on every call.
void drawFrame(QPainter& painter, int width, int height, const FrameDescription& frame)
{
    CaptionLayouts captions;
    drawFrame(painter, width, height, frame, captions);
}

} // namespace tellwave
