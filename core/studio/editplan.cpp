#include "studio/editplan.h"

#include "studio/wordpaging.h"
#include "text/scripttext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tellwave {

namespace {

bool cleanupOn(const Cleanup& cleanup, const std::string& kind)
{
    if (kind == cutkind::kFiller) {
        return cleanup.fillers;
    }
    if (kind == cutkind::kPause) {
        return cleanup.pauses;
    }
    return kind == cutkind::kRetake && cleanup.retakes;
}

void addFound(std::vector<FoundCut>& found, const std::vector<Cut>& cuts, const Clip& clip,
              const Cleanup& cleanup)
{
    for (const Cut& cut : cuts) {
        const bool restored = std::find(clip.restored.begin(), clip.restored.end(), cutKey(cut)) !=
                              clip.restored.end();
        found.push_back({cut, cleanupOn(cleanup, cut.kind) && !restored});
    }
}

// A take the plan can use: present, with a length that is a number above 0.
const Take* usableTake(const TakesById& takes, const std::string& id)
{
    const auto found = takes.find(id);
    if (found == takes.end() || !found->second) {
        return nullptr;
    }
    const double duration = found->second->duration;
    return std::isfinite(duration) && duration > 0 ? found->second.get() : nullptr;
}

PlanClip planClip(const Clip& clip, std::size_t index, const std::shared_ptr<const Take>& take,
                  const TakeAnalysis& analysis, const Cleanup& cleanup, double offset)
{
    PlanClip entry;
    entry.clipIndex = index;
    entry.clip = clip;
    entry.take = take;
    entry.offset = offset;
    entry.found.reserve(analysis.cuts.fillers.size() + analysis.cuts.pauses.size() +
                        analysis.cuts.retakes.size());
    addFound(entry.found, analysis.cuts.fillers, clip, cleanup);
    addFound(entry.found, analysis.cuts.pauses, clip, cleanup);
    addFound(entry.found, analysis.cuts.retakes, clip, cleanup);
    for (const FoundCut& found : entry.found) {
        if (found.on) {
            entry.cuts.push_back(found.cut);
        }
    }
    for (const TimeSpan& manual : clip.manualCuts) {
        // Stored cuts are outside data: one that is not a forward stretch of time cuts nothing.
        if (std::isfinite(manual.start) && std::isfinite(manual.end) && manual.end > manual.start) {
            entry.cuts.push_back({manual.start, manual.end, cutkind::kManual, "cut"});
        }
    }
    entry.kept = KeptSegments(keepSegments(take->duration, entry.cuts));
    entry.length = entry.kept.length();
    entry.captions = captionsInEditTime(analysis.lines, entry.kept, offset);
    return entry;
}

void indexCaptions(EditPlan& plan)
{
    const bool byStart =
        std::is_sorted(plan.captions.begin(), plan.captions.end(),
                       [](const Caption& a, const Caption& b) { return a.start < b.start; });
    if (!byStart) {
        return;
    }
    plan.captionReach.reserve(plan.captions.size());
    double reach = -std::numeric_limits<double>::infinity();
    for (const Caption& caption : plan.captions) {
        reach = std::max(reach, caption.end);
        plan.captionReach.push_back(reach);
    }
}

} // namespace

TakeAnalysis analyseTake(const Take& take)
{
    TakeAnalysis analysis;
    analysis.cuts = detectCuts(take);
    const TokenizedScript script = tokenizeScript(take.scriptBody);
    std::vector<CursorMark> cursor;
    cursor.reserve(take.timeline.cursor.size());
    std::copy_if(take.timeline.cursor.begin(), take.timeline.cursor.end(),
                 std::back_inserter(cursor),
                 [](const CursorMark& m) { return std::isfinite(m.t); });
    const std::vector<std::optional<double>> times = tokenTimes(script.tokens, cursor);
    analysis.lines = buildCaptions(script.tokens, times, take.duration);
    return analysis;
}

const TakeAnalysis& TakeAnalysisCache::analysisOf(const std::shared_ptr<const Take>& take)
{
    const auto found = m_entries.find(take->id);
    if (found != m_entries.end() && found->second.take == take) {
        return found->second.analysis;
    }
    ++m_made;
    Entry entry{take, analyseTake(*take)};
    return m_entries.insert_or_assign(take->id, std::move(entry)).first->second.analysis;
}

void TakeAnalysisCache::keepOnly(const TakesById& takes)
{
    std::erase_if(m_entries, [&](const auto& entry) {
        const auto found = takes.find(entry.first);
        return found == takes.end() || found->second != entry.second.take;
    });
}

EditPlan buildEditPlan(const Project& edit, const TakesById& takes, TakeAnalysisCache& cache)
{
    EditPlan plan;
    double offset = 0;
    double removed = 0;
    for (std::size_t index = 0; index < edit.clips.size(); ++index) {
        const Clip& clip = edit.clips[index];
        if (usableTake(takes, clip.takeId) == nullptr) {
            continue;
        }
        const std::shared_ptr<const Take>& take = takes.find(clip.takeId)->second;
        PlanClip entry = planClip(clip, index, take, cache.analysisOf(take), edit.cleanup, offset);
        removed += take->duration - entry.length;
        offset += entry.length;
        plan.clipEnds.push_back(offset);
        plan.captions.insert(plan.captions.end(), entry.captions.begin(), entry.captions.end());
        plan.clips.push_back(std::move(entry));
    }
    if (!plan.clips.empty()) {
        plan.duration = offset;
        plan.removed = removed;
    } else {
        // Nothing recorded to show: the edit is as long as its voice-over lines and overlays.
        double end = 0;
        for (const VoiceOver& line : edit.voiceovers) {
            end = std::max(end, line.start + line.length);
        }
        for (const Overlay& overlay : edit.overlays) {
            end = std::max(end, overlay.start + overlay.length);
        }
        plan.duration = std::isfinite(end) ? end : 0;
        plan.captions = voiceCaptions(edit.voiceovers);
    }
    indexCaptions(plan);
    return plan;
}

EditPlan buildEditPlan(const Project& edit, const TakesById& takes)
{
    TakeAnalysisCache fresh;
    return buildEditPlan(edit, takes, fresh);
}

std::optional<PlanMoment> locateInPlan(const EditPlan& plan, double t)
{
    if (plan.clips.empty()) {
        return std::nullopt;
    }
    const auto after = std::upper_bound(plan.clipEnds.begin(), plan.clipEnds.end(), t);
    const std::size_t index =
        std::min(static_cast<std::size_t>(after - plan.clipEnds.begin()), plan.clips.size() - 1);
    const PlanClip& entry = plan.clips[index];
    PlanMoment moment{index, &entry, 0, std::nullopt};
    const double x = std::max(0.0, t - entry.offset);
    if (const std::optional<SourceMoment> source = entry.kept.editToSource(x)) {
        moment.source = source->time;
        moment.segment = source->segment;
    }
    return moment;
}

const Caption* captionAt(const EditPlan& plan, double t)
{
    const std::vector<Caption>& captions = plan.captions;
    if (plan.captionReach.size() != captions.size()) {
        for (const Caption& caption : captions) {
            if (caption.start <= t && t < caption.end) {
                return &caption;
            }
        }
        return nullptr;
    }
    const auto reach = std::upper_bound(plan.captionReach.begin(), plan.captionReach.end(), t);
    const auto k = static_cast<std::size_t>(reach - plan.captionReach.begin());
    if (k < captions.size() && captions[k].start <= t && t < captions[k].end) {
        return &captions[k];
    }
    return nullptr;
}

} // namespace tellwave
