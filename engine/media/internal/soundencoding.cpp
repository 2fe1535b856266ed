#include "media/internal/soundencoding.h"

#include <string>

namespace tellwave::media {

const AVCodec* soundEncoder(std::string_view codec)
{
    if (codec == "opus") {
        return avcodec_find_encoder_by_name("libopus");
    }
    if (codec == "vorbis") {
        return avcodec_find_encoder_by_name("libvorbis");
    }
    return avcodec_find_encoder_by_name(std::string(codec).c_str());
}

AVSampleFormat soundFormatFor(const AVCodec& codec, std::initializer_list<AVSampleFormat> preferred)
{
    const AVSampleFormat* formats = codec.sample_fmts;
    if (formats == nullptr) {
        return preferred.size() > 0 ? *preferred.begin() : AV_SAMPLE_FMT_NONE;
    }
    for (const AVSampleFormat wanted : preferred) {
        for (const AVSampleFormat* format = formats; *format != AV_SAMPLE_FMT_NONE; ++format) {
            if (*format == wanted) {
                return wanted;
            }
        }
    }
    return formats[0];
}

Result<SoundTrack> openSoundTrack(AVFormatContext& muxer, const AVCodec& codec,
                                  const AVChannelLayout& layout, AVSampleFormat format,
                                  int sampleRate, std::int64_t bitRate)
{
    using R = Result<SoundTrack>;
    SoundTrack track;
    track.encoder.reset(avcodec_alloc_context3(&codec));
    if (!track.encoder) {
        return R::failure("The sound encoder didn’t start: out of memory");
    }
    AVCodecContext& sound = *track.encoder;
    sound.sample_rate = sampleRate;
    av_channel_layout_copy(&sound.ch_layout, &layout);
    sound.sample_fmt = format;
    sound.bit_rate = bitRate;
    sound.time_base = {1, sampleRate};
    if ((muxer.oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        sound.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (const int rc = avcodec_open2(&sound, &codec, nullptr); rc < 0) {
        return R::failure("The sound encoder didn’t start: " + avErrorText(rc));
    }
    track.stream = avformat_new_stream(&muxer, nullptr);
    if (track.stream == nullptr) {
        return R::failure("The sound encoder didn’t start: out of memory");
    }
    avcodec_parameters_from_context(track.stream->codecpar, &sound);
    track.stream->time_base = sound.time_base;
    return track;
}

} // namespace tellwave::media
