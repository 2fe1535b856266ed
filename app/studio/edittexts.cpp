/*
 * Turns plan figures and export facts into the wording shown on the edit page and in the export
 * dialog. Times and fractions are checked and clamped first, so an infinite, NaN or negative input
 * is shown as zero.
 */
#include "studio/edittexts.h"

#include "text/readtime.h"

#include <algorithm>
#include <cmath>

namespace tellwave::edittexts {

QString clock(double seconds)
{
    // Seconds become milliseconds, and the clamp keeps the cast to int64 from overflowing; for
    // example 2.3456 s gives 2345.6 ms, floored to 2345, and -1 s gives 0.
    const double ms = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 9.0e15) : 0.0;
    return QString::fromStdString(formatClock(static_cast<std::int64_t>(std::floor(ms))));
}

int foundCount(const EditPlan& plan, std::string_view kind)
{
    int count = 0;
    for (const PlanClip& clip : plan.clips) {
        count += static_cast<int>(
            std::count_if(clip.found.begin(), clip.found.end(),
                          [kind](const FoundCut& found) { return found.cut.kind == kind; }));
    }
    return count;
}

QString trimmedLine(const EditPlan& plan)
{
    // The negated test also sends NaN down this branch, along with anything up to 0.05 s.
    if (!(plan.removed > 0.05)) {
        return QStringLiteral("Nothing trimmed yet");
    }
    // Under a minute the figure is shown to one decimal, so 12.44 gives "12.4s"; from 60 s on it
    // uses clock. The "from" figure is duration plus removed, which is the length before trimming.
    const QString removed = plan.removed < 60
                                ? QString::number(plan.removed, 'f', 1) + QStringLiteral("s")
                                : clock(plan.removed);
    return removed + QStringLiteral(" trimmed from ") + clock(plan.duration + plan.removed);
}

QString soundLine(double duration, bool music)
{
    return clock(duration) + QStringLiteral(" · voices") +
           (music ? QStringLiteral(" and music") : QString()) +
           QStringLiteral(", mixed into one audio file. Made on this device; nothing is uploaded.");
}

QString videoLine(double duration, const QString& aspect, bool captions, bool music)
{
    return clock(duration) + QStringLiteral(" · ") + aspect + QStringLiteral(" · ") +
           (captions ? QStringLiteral("with captions") : QStringLiteral("no captions")) +
           (music ? QStringLiteral(" · music") : QString()) +
           QStringLiteral(". Made on this device; nothing is uploaded.");
}

QString progressLine(double fraction)
{
    // For example 0.416 gives 41.6, rounded to "42%"; NaN shows 0 and 1.3 shows 100.
    const double shown = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    return QString::number(std::lround(shown * 100)) +
           QStringLiteral("% · keep this screen open until it finishes.");
}

QString cantMakeLine(bool video)
{
    return QStringLiteral("This computer can’t make ") +
           (video ? QStringLiteral("video") : QStringLiteral("audio")) + QStringLiteral(" files.");
}

} // namespace tellwave::edittexts
