#pragma once

#include "studio/studiorecords.h"

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Which recording fills the frame at each moment of a clip: the camera, the screen, both with
// the camera in a bubble, or a further camera angle.

namespace tellwave {

namespace layout {
inline constexpr const char* kBubble = "bubble";
inline constexpr const char* kScreen = "screen";
inline constexpr const char* kCamera = "camera";
inline constexpr std::string_view kAnglePrefix = "angle:";
} // namespace layout

/// A layout over part of a clip, in seconds of its take.
struct LayoutSegment {
    std::string id;
    double start = 0;
    double end = 0;
    std::string layout;

    bool operator==(const LayoutSegment&) const = default;
};

/// The layout segments stored on a clip; entries without a finite start and end or a layout
/// are left out.
[[nodiscard]] std::vector<LayoutSegment> layoutSegmentsFromJson(const nlohmann::json& value);
[[nodiscard]] std::vector<LayoutSegment> clipLayouts(const Clip& clip);
[[nodiscard]] nlohmann::json layoutSegmentsToJson(std::span<const LayoutSegment> segments);

/// The layout naming one of a take's angles.
[[nodiscard]] std::string angleLayout(std::string_view angleId);
/// The angle a layout names, or null when it names none of the take's.
[[nodiscard]] const Angle* angleOfLayout(const Take& take, std::string_view layout);

/// The layouts a take can show, in the order they are offered.
[[nodiscard]] std::vector<std::string> layoutOptions(const Take& take);
/// What a take shows where no layout segment says otherwise.
[[nodiscard]] std::string defaultLayout(const Take& take, const Project& edit);
/// The name a layout goes by: "Screen + camera", "Camera 2"…
[[nodiscard]] std::string layoutLabel(std::string_view layout, const Take& take);

/// The layout in force at `t` seconds of the take: the last segment covering it that the take
/// can still show (an angle since removed is passed over), else the default.
[[nodiscard]] std::string layoutAt(std::span<const LayoutSegment> segments, const Take& take,
                                   const Project& edit, double t);
[[nodiscard]] std::string layoutAt(const Clip& clip, const Take& take, const Project& edit,
                                   double t);

} // namespace tellwave
