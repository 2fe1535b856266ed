#pragma once

#include "studio/studiorecords.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The geometry of one frame of an edit, without drawing: what fills it, where the camera bubble
// sits, how big the frame is and how a caption wraps. The drawing side passes in what only it
// knows (whether a picture is there, how wide a text is).

namespace tellwave {

/// Which recording a part of the frame shows.
enum class VisualSource { None, Camera, Screen, Angle };

/// Which pictures there are at this moment (a picture of width 0 counts as absent).
struct VisualsPresent {
    bool camera = false;
    bool screen = false;
    /// Only while the moment maps into the angle's recording (`angleCovers`).
    bool angle = false;
};

struct BubbleChoice {
    VisualSource visual = VisualSource::Camera;
    std::string corner = "bl";
    std::string size = "m";
    std::string shape = "circle";

    bool operator==(const BubbleChoice&) const = default;
};

/// What fills the frame: the main picture, how it fits ("contain" or "cover") and the bubble.
struct FrameVisuals {
    VisualSource main = VisualSource::None;
    std::string mainFit = "cover";
    std::optional<BubbleChoice> bubble;

    bool operator==(const FrameVisuals&) const = default;
};

/// Whether an angle has a picture at `t` seconds of the take's main recording.
[[nodiscard]] bool angleCovers(const Angle& angle, double t);

/// `take` may be null (a clip whose take is gone): the camera then fills the frame.
[[nodiscard]] FrameVisuals chooseVisuals(const Take* take, const Project& edit,
                                         std::string_view layout, VisualsPresent present);

struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PixelBox&) const = default;
};

struct BubbleBox {
    PixelBox box;
    int margin = 0;

    bool operator==(const BubbleBox&) const = default;
};

[[nodiscard]] BubbleBox bubbleBox(int frameWidth, int frameHeight, const Bubble& bubble);

struct FrameSize {
    int width = 0;
    int height = 0;

    bool operator==(const FrameSize&) const = default;
};

/// The frame of an aspect ("16:9", "9:16", "1:1") at a quality, the height of a wide frame:
/// 1920 × 1080, 1080 × 1920 or 1080 × 1080 at 1080.
[[nodiscard]] FrameSize frameSize(std::string_view aspect, int quality);

/// How a caption is set in a frame; pixel figures for a frame of that size.
struct CaptionMetrics {
    int fontSize = 0;
    int weight = 600;
    double maxWidth = 0;
    double lineHeight = 0;
    bool upperCase = false;

    /// The vertical middle of the first of `lines` lines.
    [[nodiscard]] double firstMiddle(int frameWidth, int frameHeight, int lines) const;
};

/// `bubble` is the bubble drawn in this frame, if any: one in a bottom corner narrows the
/// caption so that it clears it.
[[nodiscard]] CaptionMetrics captionMetrics(int frameWidth, int frameHeight, std::string_view style,
                                            const std::optional<Bubble>& bubble);

/// The width of a text as it will be drawn.
using MeasureText = std::function<double(std::string_view text)>;

/// The caption's lines: words join a line while it fits `maxWidth`; a word wider than that
/// stands alone on its line.
[[nodiscard]] std::vector<std::string> wrapCaption(std::string_view text, double maxWidth,
                                                   const MeasureText& measure);

/// x rounded half up, as the frame's pixel figures are.
[[nodiscard]] int roundPixels(double x);

} // namespace tellwave
