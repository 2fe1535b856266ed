#pragma once

#include "studio/layoutrules.h"
#include "studio/studiorecords.h"
#include "text/scripttext.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The script's camera cues ("[screen]", "[cam 2]") and the shots they make over a take: the
// recording screen follows the same cues, so an edit can cut where the reader was told to.

namespace tellwave {

/// A shot: kScreenShot, or a camera number from 1 to 9.
using Shot = int;
inline constexpr Shot kScreenShot = 0;
inline constexpr Shot kFirstCamera = 1;

/// The shot a direction asks for, or nothing when it is no camera cue. `direction` is the token
/// as written ("[Cam 2]") or its text inside the brackets.
[[nodiscard]] std::optional<Shot> cameraCueShot(std::string_view direction);

struct CameraCue {
    std::size_t tokenIndex = 0;
    Shot shot = kFirstCamera;

    bool operator==(const CameraCue&) const = default;
};

/// Every camera cue of a script, in token order.
[[nodiscard]] std::vector<CameraCue> cameraCues(std::span<const ScriptToken> tokens);
/// The shot in force at a reading position: that of the last cue before it, else camera 1.
[[nodiscard]] Shot shotAt(std::span<const CameraCue> cues, std::int64_t position);

struct ShotSegment {
    double start = 0;
    double end = 0;
    Shot shot = kFirstCamera;

    bool operator==(const ShotSegment&) const = default;
};

/// The shots over a take's time as the reading passed the cues; shots held under 0.3 s are
/// dropped and their neighbours joined.
[[nodiscard]] std::vector<ShotSegment>
shotSegments(std::span<const CameraCue> cues, std::span<const CursorMark> cursor, double duration);

/// The layout segments the take's camera cues make.
[[nodiscard]] std::vector<LayoutSegment> cueLayouts(const Take& take);

/// Brings a clip whose layouts still follow the cues (`cues` not "edited") up to date with its
/// take's cues: when they differ its layouts are replaced and `cues` becomes "auto". Returns
/// whether the clip changed; a clip with no layouts and no cue layouts is left as it is.
bool refreshCueLayouts(Clip& clip, const Take& take);

} // namespace tellwave
