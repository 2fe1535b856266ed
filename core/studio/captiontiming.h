#pragma once

#include "studio/studiorecords.h"
#include "studio/timemapping.h"
#include "text/scripttext.h"
#include "text/utf8.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

// Captions of a recorded take, timed from the prompter's reading position rather than from
// what was heard: the script's words are the right words even where recognition was not.

namespace tellwave {

struct Caption {
    double start = 0;
    double end = 0;
    std::string text;

    bool operator==(const Caption&) const = default;
};

/// When the reading moved past each token (0.3 s early, as the eye leads the voice); nothing for
/// tokens never passed and for directions.
[[nodiscard]] std::vector<std::optional<double>> tokenTimes(std::span<const ScriptToken> tokens,
                                                            std::span<const CursorMark> cursor);

/// Lines of at most 32 characters in take time, broken at paragraphs, sentences and long gaps.
[[nodiscard]] std::vector<Caption> buildCaptions(std::span<const ScriptToken> tokens,
                                                 std::span<const std::optional<double>> times,
                                                 double duration);

/// Take-time lines moved onto a clip starting at `offset` on the edit's timeline: each line
/// spans what is kept of it, and lines left with 0.2 s or less are dropped.
[[nodiscard]] std::vector<Caption> captionsInEditTime(std::span<const Caption> lines,
                                                      const KeptSegments& kept, double offset);


} // namespace tellwave
