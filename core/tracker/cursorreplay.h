#pragma once

#include "tracker/trackertypes.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tellwave {

class VoiceTracker;

/// A word as the speech engine heard it, with its time in seconds.
struct HeardWord {
    std::string w;
    double t = 0;
    WordConfidence confidence = WordConfidence::Confident;

    bool operator==(const HeardWord&) const = default;
};

/// The cursor moved to `cursor` at time `t` (seconds), on hearing word `word` of the replay.
struct CursorEvent {
    double t = 0;
    std::size_t cursor = 0;
    std::size_t word = 0;

    bool operator==(const CursorEvent&) const = default;
};

/// Feeds `heard` to `tracker` one word per batch, in order, and returns the cursor's timeline:
/// one event each time the cursor changes, at the time of the word that moved it.
[[nodiscard]] std::vector<CursorEvent> replayHeardWords(VoiceTracker& tracker,
                                                        std::span<const HeardWord> heard);

} // namespace tellwave
