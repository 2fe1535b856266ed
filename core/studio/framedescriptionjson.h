#pragma once

#include "util/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A frame description written as JSON, for drawing one frame from the command line. Its
// pictures are named, not decoded: a file to load, or a plain colour of a size. Sizes are
// refused above kMaxFrameSide before anything is allocated for them.

namespace tellwave {

/// The longest side a frame or a picture may have.
inline constexpr int kMaxFrameSide = 8192;
/// All the plain-colour pictures of one description together, in pixels.
inline constexpr std::int64_t kMaxColourPixels = std::int64_t{kMaxFrameSide} * kMaxFrameSide;
inline constexpr std::size_t kMaxOverlays = 16;
inline constexpr std::size_t kMaxCaptionBytes = 2000;

/// {"image":PATH} or {"color":"#rrggbb","width":W,"height":H}.
struct VisualRecord {
    std::string image;
    /// 0xRRGGBB; used when `image` is empty.
    std::uint32_t colour = 0;
    int width = 0;
    int height = 0;

    [[nodiscard]] bool isImage() const { return !image.empty(); }
    bool operator==(const VisualRecord&) const = default;
};

struct BubbleRecord {
    VisualRecord visual;
    std::string corner = "bl";
    std::string size = "m";
    std::string shape = "circle";

    bool operator==(const BubbleRecord&) const = default;
};

struct OverlayRecord {
    VisualRecord visual;
    std::string layout = "full";

    bool operator==(const OverlayRecord&) const = default;
};

struct FrameDescriptionRecord {
    std::optional<VisualRecord> main;
    std::string mainFit = "cover";
    std::optional<BubbleRecord> bubble;
    std::vector<OverlayRecord> overlays;
    std::optional<std::string> caption;
    std::string captionStyle = "bar";

    bool operator==(const FrameDescriptionRecord&) const = default;
};

/// The description in `text`; fields it does not know are ignored, and a field of the wrong
/// kind or out of range fails with a one-line message naming it.
[[nodiscard]] Result<FrameDescriptionRecord> frameDescriptionFromJson(std::string_view text);

struct FrameSideLengths {
    int width = 0;
    int height = 0;

    bool operator==(const FrameSideLengths&) const = default;
};

/// "WxH", each side a whole number from 1 to kMaxFrameSide.
[[nodiscard]] Result<FrameSideLengths> frameSizeFromText(std::string_view text);

} // namespace tellwave
