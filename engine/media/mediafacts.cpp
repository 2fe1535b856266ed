#include "media/mediafacts.h"

#include "media/audiodecoder.h"
#include "media/internal/ffmpeg.h"
#include "studio/mediatypes.h"

#include <cmath>
#include <cstdio>

namespace tellwave {

using namespace media;

namespace {

constexpr int kSampleRate = 48000;
// A tenth of a second at a time.
constexpr std::size_t kLevelBlockFrames = 4800;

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
    const auto perStep = static_cast<std::int64_t>(std::llround(step * kSampleRate));
    std::vector<double> levels;
    double sum = 0;
    std::int64_t counted = 0;
    const auto decoded = decodeAudioBlocks(
        path, kSampleRate, 1, kLevelBlockFrames,
        [&](std::span<const float* const> planes, std::size_t frames) {
            for (std::size_t i = 0; i < frames; ++i) {
                sum += static_cast<double>(planes[0][i]) * planes[0][i];
                if (++counted == perStep) {
                    levels.push_back(std::sqrt(sum / static_cast<double>(perStep)));
                    sum = 0;
                    counted = 0;
                }
            }
            return true;
        });
    if (!decoded) {
        // A recording without sound has no levels, which is not a failure.
        const auto facts = readMediaFacts(path);
        if (facts && !facts.value().sound) {
            return {std::vector<double>{}};
        }
        return R::failure(decoded.error());
    }
    if (counted > 0) {
        levels.push_back(std::sqrt(sum / static_cast<double>(counted)));
    }
    return {levels};
}

} // namespace tellwave
