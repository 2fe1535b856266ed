#pragma once

#include "studio/captiontiming.h"
#include "studio/cutrules.h"
#include "studio/studiorecords.h"
#include "studio/timemapping.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The edit plan: what of each take an edit keeps, where it sits on the edit's timeline and the
// captions over it. The editor plays it and export renders it, so both show the same cut.

namespace tellwave {

/// A found automatic cut and whether it is in force: its kind's clean-up is on and the user has
/// not switched it back off.
struct FoundCut {
    Cut cut;
    bool on = false;

    bool operator==(const FoundCut&) const = default;
};

/// Takes by id as the caller holds them. A record is replaced, never changed in place, so the
/// object names one version of the take.
using TakesById = std::map<std::string, std::shared_ptr<const Take>, std::less<>>;

/// What an edit needs of a take that depends on the take record alone: its automatic cuts and
/// its caption lines in take time.
struct TakeAnalysis {
    DetectedCuts cuts;
    std::vector<Caption> lines;
};

[[nodiscard]] TakeAnalysis analyseTake(const Take& take);

/// Remembers each take's analysis until the take's record is replaced, so toggling a cut or
/// adding a manual one never runs detection again. Owned by whoever rebuilds plans.
class TakeAnalysisCache {
public:
    [[nodiscard]] const TakeAnalysis& analysisOf(const std::shared_ptr<const Take>& take);
    /// Forgets takes that are not among `takes` any more.
    void keepOnly(const TakesById& takes);
    [[nodiscard]] std::size_t size() const { return m_entries.size(); }
    /// How many analyses were worked out, for telling a remembered one from a fresh one.
    [[nodiscard]] std::size_t analysesMade() const { return m_made; }

private:
    struct Entry {
        // Held, so that a new record can never come to live at the same address meanwhile.
        std::shared_ptr<const Take> take;
        TakeAnalysis analysis;
    };
    std::map<std::string, Entry, std::less<>> m_entries;
    std::size_t m_made = 0;
};

/// One clip of the plan.
struct PlanClip {
    std::size_t clipIndex = 0; ///< its place among the edit's clips
    Clip clip;
    std::shared_ptr<const Take> take;
    std::vector<FoundCut> found;   ///< fillers, then pauses, then retakes
    std::vector<Cut> cuts;         ///< the found cuts in force, then the manual cuts
    KeptSegments kept;             ///< its segments in take time
    double offset = 0;             ///< where the clip starts on the edit's timeline
    double length = 0;             ///< kept seconds
    std::vector<Caption> captions; ///< in edit time

    [[nodiscard]] const std::vector<TimeSpan>& segs() const { return kept.segments(); }
    bool operator==(const PlanClip&) const = default;
};

struct EditPlan {
    std::vector<PlanClip> clips;
    double duration = 0;
    std::vector<Caption> captions; ///< in edit time
    double removed = 0;            ///< seconds cut away in all

    /// For each caption, the latest end among it and those before, when the captions are in
    /// order of their starts (else empty): `captionAt` then finds the first caption in force by
    /// binary search, overlapping voice-over captions included.
    std::vector<double> captionReach;
    /// For each clip, where it ends on the edit's timeline.
    std::vector<double> clipEnds;

    bool operator==(const EditPlan&) const = default;
};

/// The plan of an edit. Clips whose take is missing or has no length are left out; an edit with
/// no clip left is planned from its voice-over lines and overlays.
[[nodiscard]] EditPlan buildEditPlan(const Project& edit, const TakesById& takes,
                                     TakeAnalysisCache& cache);
/// The same, working every take out afresh.
[[nodiscard]] EditPlan buildEditPlan(const Project& edit, const TakesById& takes);

/// Where a moment of the edit comes from.
struct PlanMoment {
    std::size_t clip = 0; ///< index into EditPlan::clips
    const PlanClip* entry = nullptr;
    double source = 0; ///< seconds of the take
    /// The kept segment it lies in; nothing for a clip that keeps nothing.
    std::optional<std::size_t> segment;
};

/// Nothing when the plan has no clips; past the end, the end of the last clip.
[[nodiscard]] std::optional<PlanMoment> locateInPlan(const EditPlan& plan, double t);

/// The first caption with start ≤ t < end, or null.
[[nodiscard]] const Caption* captionAt(const EditPlan& plan, double t);

} // namespace tellwave
