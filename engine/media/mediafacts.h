#pragma once

#include "util/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tellwave {

/// What a media file holds, as FFmpeg reads it.
struct MediaFacts {
    std::string mime; ///< type with codecs, as a take names it
    int width = 0;
    int height = 0;
    double duration = 0; ///< seconds
    bool picture = false;
    bool sound = false;
};

/// Reads a recording's type, picture size and duration; a file whose duration the container
/// does not state is read to its end, a packet at a time.
[[nodiscard]] Result<MediaFacts> readMediaFacts(const std::filesystem::path& path);

/// The sound's root mean square level every `step` seconds, decoded at 48 kHz mono and
/// streamed; nothing for a file without sound.
[[nodiscard]] Result<std::vector<double>> measureLevels(const std::filesystem::path& path,
                                                        double step);

} // namespace tellwave
