#include "media/mediafacts.h"

#include "media/internal/ffmpeg.h"
#include "studio/mediatypes.h"

#include <cmath>
#include <cstdio>

namespace tellwave {

using namespace media;

namespace {

constexpr int kSampleRate = 48000;

struct InputCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;

Result<InputPtr> openMedia(const std::filesystem::path& path)
{
    setUpFfmpeg();
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        return Result<InputPtr>::failure("Couldn’t read " + path.string() +
                                         " as a recording: " + avErrorText(rc) + ".");
    }
    InputPtr input(raw);
    if ((rc = avformat_find_stream_info(input.get(), nullptr)) < 0) {
        return Result<InputPtr>::failure("Couldn’t read " + path.string() +
                                         " as a recording: " + avErrorText(rc) + ".");
    }
    return {std::move(input)};
}

std::string h264ProfileOf(const AVCodecParameters& codec)
{
    if (codec.extradata != nullptr && codec.extradata_size > 4 && codec.extradata[0] == 1) {
        return profileHex(codec.extradata + 1);
    }
    return {};
}

// The end of the last packet, for containers that do not state their duration.
double scannedDuration(AVFormatContext& input)
{
    PacketPtr packet(av_packet_alloc());
    double end = 0;
    while (av_read_frame(&input, packet.get()) >= 0) {
        const AVStream& stream = *input.streams[packet->stream_index];
        const std::int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (at != AV_NOPTS_VALUE) {
            const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
            end = std::max(end, av_q2d(stream.time_base) *
                                    static_cast<double>(at - start + packet->duration));
        }
        av_packet_unref(packet.get());
    }
    return end;
}

} // namespace

Result<MediaFacts> readMediaFacts(const std::filesystem::path& path)
{
    using R = Result<MediaFacts>;
    auto opened = openMedia(path);
    if (!opened) {
        return R::failure(opened.error());
    }
    AVFormatContext& input = *opened.value();
    MediaFacts facts;
    MediaFormat format;
    const std::string container = input.iformat->name;
    if (container.find("mp4") != std::string::npos || container.find("mov") != std::string::npos) {
        format.container = "mp4";
    } else if (container.find("webm") != std::string::npos) {
        format.container = "webm";
    } else {
        return R::failure(path.string() + " isn’t an MP4 or WebM recording.");
    }
    std::string profile;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVCodecParameters& codec = *input.streams[i]->codecpar;
        if (codec.codec_type == AVMEDIA_TYPE_VIDEO && !facts.picture &&
            (input.streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            facts.picture = true;
            facts.width = codec.width;
            facts.height = codec.height;
            format.video = codec.codec_id == AV_CODEC_ID_H264  ? "h264"
                           : codec.codec_id == AV_CODEC_ID_VP9 ? "vp9"
                           : codec.codec_id == AV_CODEC_ID_VP8 ? "vp8"
                                                               : avcodec_get_name(codec.codec_id);
            if (codec.codec_id == AV_CODEC_ID_H264) {
                profile = h264ProfileOf(codec);
            }
        } else if (codec.codec_type == AVMEDIA_TYPE_AUDIO && !facts.sound) {
            facts.sound = true;
            format.audio = codec.codec_id == AV_CODEC_ID_AAC    ? "aac"
                           : codec.codec_id == AV_CODEC_ID_OPUS ? "opus"
                                                                : avcodec_get_name(codec.codec_id);
        }
    }
    if (!facts.picture && !facts.sound) {
        return R::failure(path.string() + " holds neither picture nor sound.");
    }
    facts.mime = writtenMediaType(format, profile);
    facts.duration = input.duration != AV_NOPTS_VALUE && input.duration > 0
                         ? static_cast<double>(input.duration) / AV_TIME_BASE
                         : scannedDuration(input);
    return {facts};
}

Result<std::vector<double>> measureLevels(const std::filesystem::path& path, double step)
{
    using R = Result<std::vector<double>>;
    if (!(step > 0) || !std::isfinite(step)) {
        return R::failure("A level step is a positive number of seconds.");
    }
    auto opened = openMedia(path);
    if (!opened) {
        return R::failure(opened.error());
    }
    AVFormatContext& input = *opened.value();
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(&input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    std::vector<double> levels;
    if (stream < 0 || codec == nullptr) {
        return {levels};
    }
    CodecPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), input.streams[stream]->codecpar);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return R::failure("Couldn’t decode the sound of " + path.string() + ".");
    }
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* rawSwr = nullptr;
    swr_alloc_set_opts2(&rawSwr, &mono, AV_SAMPLE_FMT_FLT, kSampleRate, &decoder->ch_layout,
                        decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    SwrPtr swr(rawSwr);
    if (!swr || swr_init(swr.get()) < 0) {
        return R::failure("Couldn’t decode the sound of " + path.string() + ".");
    }
    const auto perStep = static_cast<std::int64_t>(std::llround(step * kSampleRate));
    double sum = 0;
    std::int64_t counted = 0;
    std::vector<float> samples;
    const auto add = [&](const float* data, int count) {
        for (int i = 0; i < count; ++i) {
            sum += static_cast<double>(data[i]) * data[i];
            if (++counted == perStep) {
                levels.push_back(std::sqrt(sum / static_cast<double>(perStep)));
                sum = 0;
                counted = 0;
            }
        }
    };
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            const int room = swr_get_out_samples(swr.get(), frame->nb_samples);
            samples.resize(static_cast<std::size_t>(std::max(room, 0)));
            std::uint8_t* out = bytesOf(samples.data());
            const int made =
                swr_convert(swr.get(), &out, room, inputPlanes(*frame), frame->nb_samples);
            add(samples.data(), std::max(made, 0));
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(&input, packet.get()) >= 0) {
        if (packet->stream_index == stream &&
            avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            receive();
        }
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    if (counted > 0) {
        levels.push_back(std::sqrt(sum / static_cast<double>(counted)));
    }
    return {levels};
}

} // namespace tellwave
