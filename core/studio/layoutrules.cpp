#include "studio/layoutrules.h"

#include <algorithm>
#include <cmath>

namespace tellwave {

std::vector<LayoutSegment> layoutSegmentsFromJson(const nlohmann::json& value)
{
    std::vector<LayoutSegment> segments;
    if (!value.is_array()) {
        return segments;
    }
    const auto finite = [](const nlohmann::json& entry, const char* name) -> std::optional<double> {
        const auto found = entry.find(name);
        if (found == entry.end() || !found->is_number() || !std::isfinite(found->get<double>())) {
            return std::nullopt;
        }
        return found->get<double>();
    };
    for (const nlohmann::json& entry : value) {
        if (!entry.is_object()) {
            continue;
        }
        const auto layout = entry.find("layout");
        const auto start = finite(entry, "start");
        const auto end = finite(entry, "end");
        if (layout == entry.end() || !layout->is_string() || !start || !end) {
            continue;
        }
        const auto id = entry.find("id");
        segments.push_back({id != entry.end() && id->is_string() ? id->get<std::string>() : "",
                            *start, *end, layout->get<std::string>()});
    }
    return segments;
}

std::vector<LayoutSegment> clipLayouts(const Clip& clip)
{
    return clip.layouts ? layoutSegmentsFromJson(*clip.layouts) : std::vector<LayoutSegment>{};
}

nlohmann::json layoutSegmentsToJson(std::span<const LayoutSegment> segments)
{
    nlohmann::json out = nlohmann::json::array();
    for (const LayoutSegment& s : segments) {
        out.push_back({{"id", s.id}, {"start", s.start}, {"end", s.end}, {"layout", s.layout}});
    }
    return out;
}

std::string angleLayout(std::string_view angleId)
{
    return std::string(layout::kAnglePrefix) + std::string(angleId);
}

const Angle* angleOfLayout(const Take& take, std::string_view layout)
{
    if (!layout.starts_with(layout::kAnglePrefix)) {
        return nullptr;
    }
    const std::string_view id = layout.substr(layout::kAnglePrefix.size());
    const auto found = std::find_if(take.angles.begin(), take.angles.end(),
                                    [id](const Angle& angle) { return angle.id == id; });
    return found != take.angles.end() ? &*found : nullptr;
}

std::vector<std::string> layoutOptions(const Take& take)
{
    std::vector<std::string> options;
    if (take.screen && take.camera == false) {
        options.emplace_back(layout::kScreen);
    } else if (take.screen) {
        options = {layout::kBubble, layout::kScreen, layout::kCamera};
    } else {
        options.emplace_back(layout::kCamera);
    }
    for (const Angle& angle : take.angles) {
        options.push_back(angleLayout(angle.id));
    }
    return options;
}

std::string defaultLayout(const Take& take, const Project& edit)
{
    if (!take.screen) {
        return layout::kCamera;
    }
    const bool show = edit.bubble.value_or(Bubble{}).show;
    return take.camera != false && show ? layout::kBubble : layout::kScreen;
}

std::string layoutLabel(std::string_view layout, const Take& take)
{
    if (layout == layout::kBubble) {
        return "Screen + camera";
    }
    if (layout == layout::kScreen) {
        return "Screen only";
    }
    if (layout == layout::kCamera) {
        return take.angles.empty() ? "Camera only" : "Camera 1";
    }
    if (const Angle* angle = angleOfLayout(take, layout)) {
        const auto position = static_cast<std::int64_t>(angle - take.angles.data());
        return "Camera " + std::to_string(angle->camera.value_or(position + 2));
    }
    return "Camera";
}

std::string layoutAt(std::span<const LayoutSegment> segments, const Take& take, const Project& edit,
                     double t)
{
    if (!segments.empty()) {
        const std::vector<std::string> options = layoutOptions(take);
        for (std::size_t k = segments.size(); k-- > 0;) {
            const LayoutSegment& segment = segments[k];
            if (segment.start <= t && t < segment.end &&
                std::find(options.begin(), options.end(), segment.layout) != options.end()) {
                return segment.layout;
            }
        }
    }
    return defaultLayout(take, edit);
}

std::string layoutAt(const Clip& clip, const Take& take, const Project& edit, double t)
{
    return layoutAt(clipLayouts(clip), take, edit, t);
}

} // namespace tellwave
