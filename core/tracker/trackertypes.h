#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tellwave {

/// A matchable word of a script: a token that is not a direction and whose normalised form is
/// not empty.
struct TrackerWord {
    std::string w;     ///< the normalised word
    std::size_t t = 0; ///< index of its token in the script's tokens

    bool operator==(const TrackerWord&) const = default;
};

/// How sure the speech engine is of a heard word. An unsure word still follows the reading
/// word by word but never counts towards a far jump.
enum class WordConfidence : std::uint8_t { Confident, Unsure };

/// How long after the last heard word the speaker counts as having paused
/// (`VoiceTracker::speakerPaused`): longer than the engines' gaps between words while reading.
inline constexpr std::int64_t speakerPauseMs = 1000;

} // namespace tellwave
