#pragma once

#include "media/audiotrackencoder.h"
#include "media/mixrenderer.h"
#include "media/videowriter.h"

#include <array>
#include <optional>
#include <vector>

namespace tellwave {

/// An edit's sound mix as a video file's sound track: the mix is rendered and encoded a block at
/// a time as the pictures reach each moment, so the file interleaves and the mix is never whole
/// in memory. A mix that evens out loudness is measured (its first pass) before the file opens.
class MixSoundTrack final : public VideoSoundTrack {
public:
    explicit MixSoundTrack(MixRenderer& mix);

    Done open(AVFormatContext& muxer, std::span<const char* const> codecNames,
              std::int64_t bitRate) override;
    Done writeUntil(double seconds) override;
    Done finish() override;

private:
    Done writeFrames(std::int64_t until);

    MixRenderer& m_mix;
    std::optional<AudioTrackEncoder> m_encoder;
    std::array<std::vector<float>, MixRenderer::kChannels> m_block;
};

} // namespace tellwave
