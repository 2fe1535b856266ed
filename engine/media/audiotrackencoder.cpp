#include "media/audiotrackencoder.h"

#include "media/internal/ffmpeg.h"
#include "media/internal/soundencoding.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <algorithm>
#include <array>
#include <vector>

namespace tellwave {

using namespace media;

namespace {

struct FifoFree {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoFree>;

// Encoders without a fixed frame size take this many at a time.
constexpr int kDefaultFrameSize = 1024;

int rateFor(const AVCodec& codec)
{
    const int* rates = codec.supported_samplerates;
    if (rates == nullptr) {
        return AudioTrackEncoder::kSampleRate;
    }
    for (const int* rate = rates; *rate != 0; ++rate) {
        if (*rate == AudioTrackEncoder::kSampleRate) {
            return *rate;
        }
    }
    return rates[0];
}

} // namespace

struct AudioTrackEncoder::Impl {
    std::string codec;
    AVFormatContext* muxer = nullptr;
    CodecPtr encoder;
    AVStream* stream = nullptr;
    SwrPtr swr;
    FifoPtr fifo;
    PacketPtr packet{av_packet_alloc()};
    int frameSize = kDefaultFrameSize;
    std::int64_t pts = 0;
    std::int64_t taken = 0;
    bool finished = false;
    std::vector<std::vector<std::uint8_t>> converted;
    std::vector<std::uint8_t*> convertedPlanes;

    [[nodiscard]] static Result<std::monostate> failure(const std::string& what, int rc)
    {
        return Result<std::monostate>::failure("The sound didn’t encode (" + what +
                                               "): " + avErrorText(rc));
    }

    // Converts `count` input frames (null to flush the converter) into the queue.
    Result<std::monostate> queue(const std::uint8_t* const* input, int count)
    {
        const int room = swr_get_out_samples(swr.get(), count);
        if (room <= 0) {
            return std::monostate{};
        }
        const AVSampleFormat format = encoder->sample_fmt;
        const int channels = encoder->ch_layout.nb_channels;
        const bool planar = av_sample_fmt_is_planar(format) != 0;
        const auto planeBytes = static_cast<std::size_t>(room) *
                                static_cast<std::size_t>(av_get_bytes_per_sample(format)) *
                                static_cast<std::size_t>(planar ? 1 : channels);
        for (std::size_t c = 0; c < converted.size(); ++c) {
            converted[c].resize(std::max(converted[c].size(), planeBytes));
            convertedPlanes[c] = converted[c].data();
        }
        const int made = swr_convert(swr.get(), convertedPlanes.data(), room,
                                     const_cast<const std::uint8_t**>(input), // NOLINT
                                     count);
        if (made < 0) {
            return failure("conversion", made);
        }
        if (made > 0) {
            // NOLINTNEXTLINE(*-reinterpret-cast): FFmpeg's API takes untyped planes
            auto** planes = reinterpret_cast<void**>(convertedPlanes.data());
            if (const int rc = av_audio_fifo_write(fifo.get(), planes, made); rc < made) {
                return failure("queue", rc < 0 ? rc : AVERROR(ENOMEM));
            }
        }
        return std::monostate{};
    }

    // Sends whole frames from the queue to the encoder; at the end, the rest too.
    Result<std::monostate> encodeQueued(bool last)
    {
        const bool smallLast =
            (encoder->codec->capabilities &
             (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
        while (av_audio_fifo_size(fifo.get()) >= frameSize ||
               (last && av_audio_fifo_size(fifo.get()) > 0)) {
            const int count = std::min(frameSize, av_audio_fifo_size(fifo.get()));
            FramePtr frame(av_frame_alloc());
            if (!frame) {
                return failure("frame", AVERROR(ENOMEM));
            }
            frame->nb_samples = count < frameSize && !smallLast ? frameSize : count;
            frame->format = encoder->sample_fmt;
            frame->sample_rate = encoder->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
            if (const int rc = av_frame_get_buffer(frame.get(), 0); rc < 0) {
                return failure("frame", rc);
            }
            av_samples_set_silence(frame->extended_data, 0, frame->nb_samples,
                                   encoder->ch_layout.nb_channels, encoder->sample_fmt);
            // NOLINTNEXTLINE(*-reinterpret-cast): FFmpeg's API takes untyped planes
            auto** planes = reinterpret_cast<void**>(frame->extended_data);
            if (const int rc = av_audio_fifo_read(fifo.get(), planes, count); rc < count) {
                return failure("queue", rc < 0 ? rc : AVERROR(EIO));
            }
            frame->pts = pts;
            pts += frame->nb_samples;
            if (const int rc = avcodec_send_frame(encoder.get(), frame.get()); rc < 0) {
                return failure("encoder", rc);
            }
            if (auto drained = drain(); !drained) {
                return drained;
            }
        }
        return std::monostate{};
    }

    // NOLINTNEXTLINE(readability-make-member-function-const): it hands packets to the muxer
    Result<std::monostate> drain()
    {
        int rc = 0;
        while ((rc = avcodec_receive_packet(encoder.get(), packet.get())) >= 0) {
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = av_interleaved_write_frame(muxer, packet.get());
            av_packet_unref(packet.get());
            if (written < 0) {
                return failure("writing", written);
            }
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
            return failure("encoder", rc);
        }
        return std::monostate{};
    }
};

AudioTrackEncoder::AudioTrackEncoder(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}
AudioTrackEncoder::~AudioTrackEncoder() = default;
AudioTrackEncoder::AudioTrackEncoder(AudioTrackEncoder&& other) noexcept = default;
AudioTrackEncoder& AudioTrackEncoder::operator=(AudioTrackEncoder&& other) noexcept = default;

bool AudioTrackEncoder::canEncode(std::span<const char* const> codecNames)
{
    setUpFfmpeg();
    return std::any_of(codecNames.begin(), codecNames.end(),
                       [](const char* name) { return soundEncoder(name) != nullptr; });
}

Result<AudioTrackEncoder> AudioTrackEncoder::open(AVFormatContext* muxer,
                                                  std::span<const char* const> codecNames,
                                                  std::int64_t bitRate)
{
    using R = Result<AudioTrackEncoder>;
    setUpFfmpeg();
    std::string tried;
    std::string problem;
    for (const char* name : codecNames) {
        tried += (tried.empty() ? "" : " or ") + std::string(name);
        const AVCodec* codec = soundEncoder(name);
        if (codec == nullptr || muxer == nullptr) {
            continue;
        }
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const AVSampleFormat format = soundFormatFor(
            *codec, {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P});
        auto track = openSoundTrack(*muxer, *codec, stereo, format, rateFor(*codec), bitRate);
        if (!track) {
            problem = track.error();
            continue;
        }
        auto impl = std::make_unique<Impl>();
        impl->codec = name;
        impl->muxer = muxer;
        SoundTrack opened = std::move(track).value();
        impl->encoder = std::move(opened.encoder);
        impl->stream = opened.stream;
        const AVCodecContext& encoder = *impl->encoder;
        if (encoder.frame_size > 0 &&
            (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) == 0) {
            impl->frameSize = encoder.frame_size;
        }
        SwrContext* raw = nullptr;
        AVChannelLayout out{};
        av_channel_layout_copy(&out, &encoder.ch_layout);
        AVChannelLayout in = AV_CHANNEL_LAYOUT_STEREO;
        int rc = swr_alloc_set_opts2(&raw, &out, encoder.sample_fmt, encoder.sample_rate, &in,
                                     AV_SAMPLE_FMT_FLTP, kSampleRate, 0, nullptr);
        av_channel_layout_uninit(&out);
        impl->swr.reset(raw);
        if (rc >= 0) {
            rc = swr_init(impl->swr.get());
        }
        impl->fifo.reset(av_audio_fifo_alloc(encoder.sample_fmt, encoder.ch_layout.nb_channels,
                                             impl->frameSize));
        if (rc < 0 || !impl->fifo || !impl->packet) {
            return R::failure("The sound encoder didn’t start: " +
                              avErrorText(rc < 0 ? rc : AVERROR(ENOMEM)));
        }
        const bool planar = av_sample_fmt_is_planar(encoder.sample_fmt) != 0;
        const auto planes = static_cast<std::size_t>(planar ? encoder.ch_layout.nb_channels : 1);
        impl->converted.resize(planes);
        impl->convertedPlanes.resize(planes);
        return AudioTrackEncoder(std::move(impl));
    }
    return R::failure(problem.empty() ? "This build can’t encode " + tried + "." : problem);
}

Result<std::monostate> AudioTrackEncoder::write(std::span<const float* const> planes,
                                                std::size_t frames)
{
    using R = Result<std::monostate>;
    if (m_impl->finished || planes.size() < kChannels) {
        return R::failure("The sound didn’t encode: the track is closed.");
    }
    std::size_t done = 0;
    while (done < frames) {
        // Converted in pieces the converter's int counts hold, however large the block.
        const auto count = static_cast<int>(std::min<std::size_t>(frames - done, 1 << 16));
        const std::array<const std::uint8_t*, kChannels> input{
            // NOLINTNEXTLINE(*-reinterpret-cast): FFmpeg's API takes bytes
            reinterpret_cast<const std::uint8_t*>(planes[0] + done),
            // NOLINTNEXTLINE(*-reinterpret-cast): FFmpeg's API takes bytes
            reinterpret_cast<const std::uint8_t*>(planes[1] + done)};
        if (auto queued = m_impl->queue(input.data(), count); !queued) {
            return queued;
        }
        if (auto encoded = m_impl->encodeQueued(false); !encoded) {
            return encoded;
        }
        done += static_cast<std::size_t>(count);
        m_impl->taken += count;
    }
    return std::monostate{};
}

Result<std::monostate> AudioTrackEncoder::finish()
{
    using R = Result<std::monostate>;
    if (m_impl->finished) {
        return R::failure("The sound didn’t encode: the track is closed.");
    }
    m_impl->finished = true;
    if (auto queued = m_impl->queue(nullptr, 0); !queued) {
        return queued;
    }
    if (auto encoded = m_impl->encodeQueued(true); !encoded) {
        return encoded;
    }
    if (const int rc = avcodec_send_frame(m_impl->encoder.get(), nullptr); rc < 0) {
        return m_impl->failure("encoder", rc);
    }
    return m_impl->drain();
}

const std::string& AudioTrackEncoder::codec() const
{
    return m_impl->codec;
}

std::int64_t AudioTrackEncoder::framesWritten() const
{
    return m_impl->taken;
}

} // namespace tellwave
