#pragma once

#include "media/internal/ffmpeg.h"
#include "util/result.h"

namespace tellwave::media {

/// What a picture encoder is asked for; the recorder and export differ only in these.
struct VideoEncoderRequest {
    const char* encoder = "libx264"; ///< FFmpeg's name for it
    int width = 0;
    int height = 0;
    AVRational timeBase{1, 1000};
    double frameRate = 30;
    std::int64_t bitRate = 0;
    int gopSize = 60;
    /// -1 leaves the encoder's own choice.
    int maxBFrames = -1;
    bool globalHeader = false;
    /// Live capture: no look-ahead, no scene cuts of the encoder's own; else fast but not at
    /// any cost to quality.
    bool live = false;
};

/// The encoder opened for yuv420p pictures; a failure names FFmpeg's reason.
[[nodiscard]] Result<CodecPtr> openVideoEncoder(const VideoEncoderRequest& request);

} // namespace tellwave::media
