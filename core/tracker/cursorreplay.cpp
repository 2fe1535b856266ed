/*
 * Feeds heard words to a stateful tracker one per batch, starting from the tracker's current
 * cursor. A CursorEvent is logged only when the returned cursor differs from the last one.
 */
#include "tracker/cursorreplay.h"

#include "tracker/voicetracker.h"

namespace tellwave {

std::vector<CursorEvent> replayHeardWords(VoiceTracker& tracker, std::span<const HeardWord> heard)
{
    std::vector<CursorEvent> events;
    std::size_t cursor = tracker.cursor();
    for (std::size_t k = 0; k < heard.size(); ++k) {
        const std::size_t moved =
            tracker.feed(std::span<const std::string>(&heard[k].w, 1),
                         std::span<const WordConfidence>(&heard[k].confidence, 1));
        if (moved != cursor) {
            events.push_back({heard[k].t, moved, k});
            cursor = moved;
        }
    }
    return events;
}

} // namespace tellwave
