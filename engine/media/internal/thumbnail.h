#pragma once

#include "media/internal/ffmpeg.h"

#include <optional>
#include <string>

namespace tellwave::media {

/// A still of `picture` (yuv420p) at most `width` pixels wide, as a JPEG data URL, the form a
/// take's `thumb` is stored in.
[[nodiscard]] std::optional<std::string> thumbnailOf(const AVFrame& picture, int width = 320);

} // namespace tellwave::media
