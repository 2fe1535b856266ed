#pragma once

#include "media/videowriter.h"
#include "studio/exportinputs.h"
#include "studio/exportrunner.h"
#include "util/result.h"

#include <filesystem>
#include <string>
#include <vector>

// The edit drawn frame by frame into a video file: recordings are decoded on one thread while
// frames are drawn and encoded on the caller's, a few frames apart, so two cores are busy and
// memory stays the same however long the edit.

namespace tellwave {

/// Bits per second of the picture at a quality (720, 1080 or 1440); a screen recording's text
/// needs more.
[[nodiscard]] std::int64_t videoBitRate(int quality, bool withScreen);

struct VideoExportOptions {
    /// Picture encoders to try, in order; empty for the usual list.
    std::vector<std::string> videoEncoders;
    /// The sound track's writer; without one the edit's own mix is the sound track, unless
    /// `mixSound` is off, when the file is silent.
    VideoSoundTrack* sound = nullptr;
    bool mixSound = true;
};

/// Writes `folder`/<title>.mp4 (or .webm) through a temporary file beside it; a cancelled or
/// failed export leaves nothing. Cancelling gives `kExportCancelled`. Needs a QGuiApplication
/// (fonts) but no window.
[[nodiscard]] Result<ExportedFile> exportVideo(const ExportInputs& inputs, int quality,
                                               const std::filesystem::path& folder,
                                               ExportControl& control,
                                               const VideoExportOptions& options = {});

} // namespace tellwave
