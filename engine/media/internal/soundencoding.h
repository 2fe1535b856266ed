#pragma once

#include "media/internal/ffmpeg.h"
#include "util/result.h"

#include <cstdint>
#include <string_view>

namespace tellwave::media {

/// FFmpeg's encoder for a sound codec as the program names it ("aac", "opus", "vorbis"), or
/// null when this build has none.
[[nodiscard]] const AVCodec* soundEncoder(std::string_view codec);

/// The first of the encoder's sample formats that `preferred` lists, else its first.
[[nodiscard]] AVSampleFormat soundFormatFor(const AVCodec& codec,
                                            std::initializer_list<AVSampleFormat> preferred);

struct SoundTrack {
    CodecPtr encoder;
    AVStream* stream = nullptr;
};

/// Opens `codec` for the given sound and adds its stream to `muxer`, before the header is
/// written.
[[nodiscard]] Result<SoundTrack> openSoundTrack(AVFormatContext& muxer, const AVCodec& codec,
                                                const AVChannelLayout& layout,
                                                AVSampleFormat format, int sampleRate,
                                                std::int64_t bitRate);

} // namespace tellwave::media
