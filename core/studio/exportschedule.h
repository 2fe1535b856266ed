#pragma once

#include "studio/editplan.h"
#include "studio/layoutrules.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

// Which moment of which recording each frame of an exported video shows, worked out before any
// frame is drawn, so that every recording is read straight through at listed times.

namespace tellwave {

inline constexpr int kExportFrameRate = 30;

/// One frame: its clip, the take time it shows and the layout in force there.
struct ScheduledFrame {
    static constexpr std::uint32_t kNoClip = std::numeric_limits<std::uint32_t>::max();

    std::uint32_t clip = kNoClip; ///< index into the plan's clips
    std::uint16_t layout = 0;     ///< index into the clip's `layouts`
    bool angle = false;           ///< the layout names an angle whose recording covers the time
    double takeTime = 0;
};

/// The times each recording of a clip is read at, in frame order.
struct ClipSchedule {
    std::size_t firstFrame = 0;
    std::size_t endFrame = 0; ///< one past its last frame
    std::vector<std::string> layouts;
    /// One per frame of the clip.
    std::vector<double> takeTimes;
    /// Per angle id: the angle's own times for the frames that show it.
    std::map<std::string, std::vector<double>, std::less<>> angleTimes;
};

/// A video overlay's own times, one per frame within it.
struct OverlaySchedule {
    std::size_t overlay = 0; ///< index into the edit's overlays
    std::size_t firstFrame = 0;
    std::size_t endFrame = 0;
    std::vector<double> times;
};

struct ExportSchedule {
    std::vector<ScheduledFrame> frames;
    std::vector<ClipSchedule> clips; ///< parallel to the plan's clips
    std::vector<OverlaySchedule> videoOverlays;
};

/// max(1, duration × 30 rounded) frames; frame d shows edit time d / 30.
[[nodiscard]] ExportSchedule scheduleExport(const EditPlan& plan, const Project& edit);

/// Whether overlay `overlay` is in force at edit time `t`.
[[nodiscard]] bool overlayInForce(const Overlay& overlay, double t);

} // namespace tellwave
