#pragma once

#include "media/videowriter.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tellwave::testing {

/// Records what a video file asks of its sound side, adding no stream of its own.
class ListeningSound : public VideoSoundTrack {
public:
    Done open(AVFormatContext& /*muxer*/, std::span<const char* const> codecNames,
              std::int64_t bitRate) override
    {
        names.assign(codecNames.begin(), codecNames.end());
        rate = bitRate;
        return std::monostate{};
    }
    Done writeUntil(double seconds) override
    {
        ordered = ordered && seconds >= last;
        last = seconds;
        return std::monostate{};
    }
    Done finish() override
    {
        finished = true;
        return std::monostate{};
    }

    std::vector<std::string> names;
    std::int64_t rate = 0;
    double last = 0;
    bool ordered = true;
    bool finished = false;
};

} // namespace tellwave::testing
