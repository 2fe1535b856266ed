#include "studio/framerules.h"

#include "studio/layoutrules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tellwave {

namespace {

double bubbleShare(std::string_view size)
{
    if (size == "s") {
        return 0.18;
    }
    if (size == "l") {
        return 0.36;
    }
    return 0.26;
}

constexpr double kRoundedBubbleWidth = 1.34;
constexpr double kFrameMargin = 0.04;
constexpr double kBoldSize = 0.075;
constexpr double kBarSize = 0.05;
constexpr double kLineSpacing = 1.25;
constexpr double kWideCaptionLift = 0.1;
constexpr double kTallCaptionLift = 0.22;
constexpr double kCaptionWidth = 0.84;
constexpr double kNarrowestBesideBubble = 0.4;

int evenRound(double x)
{
    return roundPixels(x / 2) * 2;
}

} // namespace

int roundPixels(double x)
{
    const double rounded = std::floor(x + 0.5);
    constexpr double kMax = std::numeric_limits<int>::max();
    return std::isfinite(rounded) ? static_cast<int>(std::clamp(rounded, -kMax, kMax)) : 0;
}

bool angleCovers(const Angle& angle, double t)
{
    const double at = t + angle.offset;
    return at >= 0 && at < angle.duration;
}

FrameVisuals chooseVisuals(const Take* take, const Project& edit, std::string_view layout,
                           VisualsPresent present)
{
    FrameVisuals visuals;
    std::string chosen(layout);
    if (chosen.starts_with(layout::kAnglePrefix)) {
        if (present.angle) {
            visuals.main = VisualSource::Angle;
            return visuals;
        }
        chosen = take != nullptr ? defaultLayout(*take, edit) : layout::kCamera;
    }
    const bool cameraFills = chosen == layout::kCamera && present.camera;
    if (take != nullptr && take->screen && present.screen && !cameraFills) {
        visuals.main = VisualSource::Screen;
        visuals.mainFit = edit.screen.value_or(ScreenFit{}).fit == "fill" ? "cover" : "contain";
        if (chosen == layout::kBubble && present.camera) {
            const Bubble bubble = edit.bubble.value_or(Bubble{});
            visuals.bubble =
                BubbleChoice{VisualSource::Camera, bubble.corner, bubble.size, bubble.shape};
        }
        return visuals;
    }
    visuals.main = present.camera ? VisualSource::Camera : VisualSource::None;
    return visuals;
}

BubbleBox bubbleBox(int frameWidth, int frameHeight, const Bubble& bubble)
{
    const double e = std::min(frameWidth, frameHeight);
    const int h = roundPixels(e * bubbleShare(bubble.size));
    const int w = bubble.shape == "circle" ? h : roundPixels(h * kRoundedBubbleWidth);
    const int m = roundPixels(e * kFrameMargin);
    const bool left = bubble.corner == "tl" || bubble.corner == "bl";
    const bool top = bubble.corner == "tl" || bubble.corner == "tr";
    return {{left ? m : frameWidth - w - m, top ? m : frameHeight - h - m, w, h}, m};
}

FrameSize frameSize(std::string_view aspect, int quality)
{
    const int wide = evenRound(quality * 16.0 / 9.0);
    if (aspect == "9:16") {
        return {quality, wide};
    }
    if (aspect == "1:1") {
        return {quality, quality};
    }
    return {wide, quality};
}

double CaptionMetrics::firstMiddle(int frameWidth, int frameHeight, int lines) const
{
    const double e = std::min(frameWidth, frameHeight);
    const double lift = frameWidth > frameHeight ? kWideCaptionLift : kTallCaptionLift;
    return frameHeight - e * lift - std::max(0, lines - 1) * lineHeight;
}

CaptionMetrics captionMetrics(int frameWidth, int frameHeight, std::string_view style,
                              const std::optional<Bubble>& bubble)
{
    const double e = std::min(frameWidth, frameHeight);
    const bool bold = style == "bold";
    CaptionMetrics metrics;
    metrics.fontSize = roundPixels(e * (bold ? kBoldSize : kBarSize));
    metrics.weight = bold ? 800 : 600;
    metrics.upperCase = bold;
    metrics.lineHeight = metrics.fontSize * kLineSpacing;
    metrics.maxWidth = frameWidth * kCaptionWidth;
    if (bubble && (bubble->corner == "bl" || bubble->corner == "br")) {
        const BubbleBox box = bubbleBox(frameWidth, frameHeight, *bubble);
        metrics.maxWidth = std::max(frameWidth * kNarrowestBesideBubble,
                                    frameWidth - 2.0 * (box.box.width + 2.0 * box.margin));
    }
    return metrics;
}

std::vector<std::string> wrapCaption(std::string_view text, double maxWidth,
                                     const MeasureText& measure)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t space = std::min(text.find(' ', pos), text.size());
        const std::string_view word = text.substr(pos, space - pos);
        pos = space + 1;
        if (word.empty()) {
            continue;
        }
        if (line.empty()) {
            line = word;
            continue;
        }
        std::string longer = line + ' ' + std::string(word);
        if (measure(longer) <= maxWidth) {
            line = std::move(longer);
        } else {
            lines.push_back(std::move(line));
            line = word;
        }
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace tellwave
