#include "studio/exportschedule.h"

#include "studio/framerules.h"

#include <algorithm>
#include <cmath>

namespace tellwave {

namespace {

std::uint16_t layoutIndex(std::vector<std::string>& layouts, const std::string& layout)
{
    const auto found = std::find(layouts.begin(), layouts.end(), layout);
    if (found != layouts.end()) {
        return static_cast<std::uint16_t>(found - layouts.begin());
    }
    layouts.push_back(layout);
    return static_cast<std::uint16_t>(layouts.size() - 1);
}

// The first clip whose end lies beyond `t`, else the last.
std::size_t clipAt(const EditPlan& plan, double t, std::size_t from)
{
    std::size_t clip = from;
    while (clip + 1 < plan.clips.size() && plan.clips[clip].offset + plan.clips[clip].length <= t) {
        ++clip;
    }
    return clip;
}

} // namespace

bool overlayInForce(const Overlay& overlay, double t)
{
    return t >= overlay.start && t < overlay.start + overlay.length;
}

ExportSchedule scheduleExport(const EditPlan& plan, const Project& edit)
{
    ExportSchedule schedule;
    const auto count =
        static_cast<std::size_t>(std::max(1.0, std::round(plan.duration * kExportFrameRate)));
    schedule.frames.resize(count);
    schedule.clips.resize(plan.clips.size());
    std::vector<std::vector<LayoutSegment>> segments;
    for (const PlanClip& clip : plan.clips) {
        segments.push_back(clipLayouts(clip.clip));
    }
    std::size_t clip = 0;
    for (std::size_t d = 0; d < count && !plan.clips.empty(); ++d) {
        const double t = static_cast<double>(d) / kExportFrameRate;
        clip = clipAt(plan, t, clip);
        const PlanClip& entry = plan.clips[clip];
        ClipSchedule& lists = schedule.clips[clip];
        if (lists.takeTimes.empty()) {
            lists.firstFrame = d;
        }
        lists.endFrame = d + 1;
        const auto source = entry.kept.editToSource(t - entry.offset);
        const double takeTime = source ? source->time : 0;
        const std::string layout = layoutAt(segments[clip], *entry.take, edit, takeTime);
        ScheduledFrame& frame = schedule.frames[d];
        frame.clip = static_cast<std::uint32_t>(clip);
        frame.takeTime = takeTime;
        frame.layout = layoutIndex(lists.layouts, layout);
        lists.takeTimes.push_back(takeTime);
        if (const Angle* angle = angleOfLayout(*entry.take, layout);
            angle != nullptr && angleCovers(*angle, takeTime)) {
            frame.angle = true;
            lists.angleTimes[angle->id].push_back(takeTime + angle->offset);
        }
    }
    for (std::size_t i = 0; i < edit.overlays.size(); ++i) {
        const Overlay& overlay = edit.overlays[i];
        if (overlay.kind != "video") {
            continue;
        }
        OverlaySchedule lists;
        lists.overlay = i;
        for (std::size_t d = 0; d < count; ++d) {
            const double t = static_cast<double>(d) / kExportFrameRate;
            if (overlayInForce(overlay, t)) {
                if (lists.times.empty()) {
                    lists.firstFrame = d;
                }
                lists.endFrame = d + 1;
                lists.times.push_back(t - overlay.start);
            }
        }
        if (!lists.times.empty()) {
            schedule.videoOverlays.push_back(std::move(lists));
        }
    }
    return schedule;
}

} // namespace tellwave
