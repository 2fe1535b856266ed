// Any text as a stored edit and its takes ({"edit":…,"takes":[…]}): the plan is made without a
// crash or a hang, and it keeps its shape: kept segments in order and forward, every caption
// forward in time, and each moment of the edit found in a clip.
#include "studio/cameracues.h"
#include "studio/editplan.h"
#include "studio/layoutrules.h"
#include "util/storedjson.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void checkPlan(const tellwave::EditPlan& plan)
{
    for (const tellwave::PlanClip& clip : plan.clips) {
        double last = -INFINITY;
        for (const tellwave::TimeSpan& segment : clip.segs()) {
            if (!(segment.end > segment.start) || segment.start < last) {
                fail("a kept segment runs backwards or out of order");
            }
            last = segment.end;
        }
    }
    for (const tellwave::Caption& caption : plan.captions) {
        if (!(caption.end > caption.start)) {
            fail("a caption ends before it starts");
        }
    }
    if (!plan.clips.empty() && std::isfinite(plan.duration)) {
        for (const double share : {0.0, 0.25, 0.5, 0.999, 1.0}) {
            const double t = plan.duration * share;
            const auto moment = tellwave::locateInPlan(plan, t);
            if (!moment || moment->entry != &plan.clips[moment->clip]) {
                fail("a moment of the edit is in no clip");
            }
            (void)tellwave::captionAt(plan, t);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<nlohmann::json> value = tellwave::parseStoredJson(text);
    if (!value || !value->is_object()) {
        return 0;
    }
    const auto editValue = value->find("edit");
    const auto takesValue = value->find("takes");
    if (editValue == value->end() || takesValue == value->end() || !takesValue->is_array()) {
        return 0;
    }
    const std::optional<tellwave::Project> edit = tellwave::projectFromJson(*editValue);
    if (!edit) {
        return 0;
    }
    tellwave::TakesById takes;
    for (const nlohmann::json& entry : *takesValue) {
        if (auto take = tellwave::takeFromJson(entry)) {
            const std::string id = take->id;
            takes[id] = std::make_shared<const tellwave::Take>(std::move(*take));
        }
    }
    tellwave::TakeAnalysisCache cache;
    checkPlan(tellwave::buildEditPlan(*edit, takes, cache));
    for (const tellwave::Clip& clip : edit->clips) {
        const auto take = takes.find(clip.takeId);
        if (take != takes.end()) {
            (void)tellwave::cueLayouts(*take->second);
            (void)tellwave::layoutAt(clip, *take->second, *edit, 1.0);
        }
    }
    return 0;
}
