#include "media/audiodecoder.h"

#include "media/internal/ffmpeg.h"

#include <algorithm>
#include <cmath>

namespace tellwave {

using namespace media;

namespace {

constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 8;
constexpr int kMaxGapSeconds = 60;

} // namespace

struct AudioReader::Impl {
    std::string name;
    int rate = 0;
    int channels = 0;
    InputPtr input;
    int stream = -1;
    CodecPtr decoder;
    SwrPtr swr;
    // What the converter was made for; a stream that changes its format midway gets a new one.
    AVSampleFormat swrFormat = AV_SAMPLE_FMT_NONE;
    int swrRate = 0;
    AVChannelLayout swrLayout{};
    PacketPtr packet{av_packet_alloc()};
    FramePtr frame{av_frame_alloc()};
    double statedDuration = 0;
    std::int64_t startTs = AV_NOPTS_VALUE;
    // Frames queued so far (emitted, pending or owed as silence), at the output rate.
    std::int64_t queuedEnd = 0;
    std::int64_t owedSilence = 0;
    std::vector<std::vector<float>> pending;
    std::size_t pendingAt = 0;
    std::vector<float*> outPlanes;
    FramePtr deferred;
    bool readerDone = false;
    bool finished = false;

    ~Impl() { av_channel_layout_uninit(&swrLayout); }
    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    Impl(Impl&&) = delete;
    Impl& operator=(Impl&&) = delete;

    [[nodiscard]] std::size_t pendingFrames() const
    {
        return pending.empty() ? 0 : pending[0].size() - pendingAt;
    }

    bool makeConverter(const AVFrame& in)
    {
        AVChannelLayout out{};
        av_channel_layout_default(&out, channels);
        SwrContext* raw = nullptr;
        // A stream that names no layout is taken in the usual order for its channel count.
        AVChannelLayout inLayout{};
        if (in.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || in.ch_layout.nb_channels == 0) {
            av_channel_layout_default(&inLayout, std::max(in.ch_layout.nb_channels, 1));
        } else {
            av_channel_layout_copy(&inLayout, &in.ch_layout);
        }
        const int rc =
            swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLTP, rate, &inLayout,
                                static_cast<AVSampleFormat>(in.format), in.sample_rate, 0, nullptr);
        // A mono recording is heard at full level on every side, as a mono source is in a
        // stereo mix, rather than 3 dB down as a centre speaker folded into two would be.
        if (raw != nullptr && inLayout.nb_channels == 1 && channels > 1) {
            const std::vector<double> copies(static_cast<std::size_t>(channels), 1.0);
            swr_set_matrix(raw, copies.data(), 1);
        }
        swr.reset(raw);
        av_channel_layout_uninit(&out);
        av_channel_layout_uninit(&inLayout);
        if (rc < 0 || !swr || swr_init(swr.get()) < 0) {
            swr.reset();
            return false;
        }
        swrFormat = static_cast<AVSampleFormat>(in.format);
        swrRate = in.sample_rate;
        av_channel_layout_uninit(&swrLayout);
        av_channel_layout_copy(&swrLayout, &in.ch_layout);
        return true;
    }

    void appendConverted(const std::uint8_t** data, int count)
    {
        const int room = swr_get_out_samples(swr.get(), count);
        if (room <= 0) {
            return;
        }
        // Drop what was read already, so that the queue holds one frame's worth at a time.
        for (auto& plane : pending) {
            plane.erase(plane.begin(), plane.begin() + static_cast<std::ptrdiff_t>(pendingAt));
        }
        pendingAt = 0;
        const std::size_t before = pending[0].size();
        for (int c = 0; c < channels; ++c) {
            pending[c].resize(before + static_cast<std::size_t>(room));
            outPlanes[c] = pending[c].data() + before;
        }
        const int made = swr_convert(swr.get(), bytesOfPlanes(), room, data, count);
        const std::size_t kept = before + static_cast<std::size_t>(std::max(made, 0));
        for (auto& plane : pending) {
            plane.resize(kept);
        }
        queuedEnd += std::max(made, 0);
    }

    std::uint8_t** bytesOfPlanes()
    {
        return reinterpret_cast<std::uint8_t**>(outPlanes.data()); // NOLINT(*-reinterpret-cast)
    }

    // Converts one decoded frame into `pending`, which is empty when this runs. A frame that
    // starts after a gap is held back: the converter's tail goes out, then the silence, then
    // the frame through a fresh converter.
    void take(const AVFrame& in)
    {
        if (in.sample_rate <= 0 || in.nb_samples <= 0) {
            return;
        }
        const std::int64_t ts = in.best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE && !deferred) {
            if (startTs == AV_NOPTS_VALUE) {
                startTs = ts;
            }
            const AVRational base = input->streams[stream]->time_base;
            const double at = static_cast<double>(ts - startTs) * av_q2d(base);
            const auto position = static_cast<std::int64_t>(std::llround(at * rate));
            const std::int64_t held = swr ? swr_get_delay(swr.get(), rate) : 0;
            // A gap is read as silence, but never past the length the file states, and never
            // longer than a minute: a damaged timestamp (which the stated length may follow)
            // must not turn into hours of it. Recordings leave no gaps when paused.
            const auto limit = static_cast<std::int64_t>(statedDuration * rate);
            const std::int64_t longest = std::int64_t{kMaxGapSeconds} * rate;
            if (position > queuedEnd + held + rate / 50 && position <= limit &&
                position - queuedEnd <= longest) {
                if (swr) {
                    appendConverted(nullptr, 0);
                    swr.reset();
                }
                owedSilence = std::max<std::int64_t>(position - queuedEnd, 0);
                queuedEnd += owedSilence;
                deferred = referenceOf(&in);
                return;
            }
        }
        if (!swr || in.format != swrFormat || in.sample_rate != swrRate ||
            av_channel_layout_compare(&in.ch_layout, &swrLayout) != 0) {
            if (swr) {
                appendConverted(nullptr, 0); // what the old converter still holds
            }
            if (!makeConverter(in)) {
                return;
            }
        }
        appendConverted(inputPlanes(in), in.nb_samples);
    }

    // Decodes until something is queued or the sound ends, one frame at a time so that each
    // frame's samples follow everything queued before it.
    bool decodeMore()
    {
        while (!finished && pendingFrames() == 0 && owedSilence == 0) {
            if (deferred) {
                const FramePtr held = std::move(deferred);
                take(*held);
                continue;
            }
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received >= 0) {
                take(*frame);
                av_frame_unref(frame.get());
                continue;
            }
            // Anything but the end: more packets may still decode, until the file runs out.
            if (received != AVERROR_EOF && !readerDone) {
                if (av_read_frame(input.get(), packet.get()) >= 0) {
                    if (packet->stream_index == stream) {
                        // A packet the decoder refuses is skipped: the rest may still decode.
                        (void)avcodec_send_packet(decoder.get(), packet.get());
                    }
                    av_packet_unref(packet.get());
                } else {
                    readerDone = true;
                    avcodec_send_packet(decoder.get(), nullptr);
                }
                continue;
            }
            if (swr) {
                appendConverted(nullptr, 0);
                swr.reset();
            }
            finished = true;
        }
        return pendingFrames() > 0 || owedSilence > 0;
    }
};

AudioReader::AudioReader(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}
AudioReader::~AudioReader() = default;
AudioReader::AudioReader(AudioReader&& other) noexcept = default;
AudioReader& AudioReader::operator=(AudioReader&& other) noexcept = default;

int AudioReader::sampleRate() const
{
    return m_impl->rate;
}
int AudioReader::channels() const
{
    return m_impl->channels;
}
double AudioReader::statedDuration() const
{
    return m_impl->statedDuration;
}

Result<AudioReader> AudioReader::open(const std::filesystem::path& path, int sampleRate,
                                      int channels)
{
    using R = Result<AudioReader>;
    if (sampleRate < 1 || sampleRate > kMaxRate || channels < 1 || channels > kMaxChannels) {
        return R::failure("Sound is decoded at 1 to 384000 Hz with 1 to 8 channels.");
    }
    setUpFfmpeg();
    auto impl = std::make_unique<Impl>();
    impl->name = path.string();
    impl->rate = sampleRate;
    impl->channels = channels;
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
        return R::failure("Couldn’t read the sound of " + impl->name + ": " + avErrorText(rc) +
                          ".");
    }
    impl->input.reset(raw);
    if ((rc = avformat_find_stream_info(impl->input.get(), nullptr)) < 0) {
        return R::failure("Couldn’t read the sound of " + impl->name + ": " + avErrorText(rc) +
                          ".");
    }
    const AVCodec* codec = nullptr;
    impl->stream = av_find_best_stream(impl->input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (impl->stream < 0 || codec == nullptr) {
        return R::failure(impl->name + " has no sound that can be decoded here.");
    }
    // Only the sound's packets are wanted; the container skips the rest cheaply.
    for (unsigned i = 0; i < impl->input->nb_streams; ++i) {
        if (static_cast<int>(i) != impl->stream) {
            impl->input->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    impl->decoder.reset(avcodec_alloc_context3(codec));
    if (!impl->decoder ||
        avcodec_parameters_to_context(impl->decoder.get(),
                                      impl->input->streams[impl->stream]->codecpar) < 0 ||
        avcodec_open2(impl->decoder.get(), codec, nullptr) < 0) {
        return R::failure("Couldn’t decode the sound of " + impl->name + ".");
    }
    const std::int64_t duration = impl->input->duration;
    impl->statedDuration = duration != AV_NOPTS_VALUE && duration > 0
                               ? static_cast<double>(duration) / AV_TIME_BASE
                               : 0;
    impl->pending.resize(static_cast<std::size_t>(channels));
    impl->outPlanes.resize(static_cast<std::size_t>(channels));
    return AudioReader(std::move(impl));
}

std::size_t AudioReader::read(std::span<const std::span<float>> planes)
{
    Impl& s = *m_impl;
    if (planes.size() < static_cast<std::size_t>(s.channels)) {
        return 0;
    }
    const std::size_t wanted = planes[0].size();
    std::size_t written = 0;
    while (written < wanted && s.decodeMore()) {
        if (s.pendingFrames() > 0) {
            const std::size_t n = std::min(wanted - written, s.pendingFrames());
            for (int c = 0; c < s.channels; ++c) {
                const auto from = s.pending[c].begin() + static_cast<std::ptrdiff_t>(s.pendingAt);
                std::copy_n(from, n, planes[c].begin() + static_cast<std::ptrdiff_t>(written));
            }
            s.pendingAt += n;
            written += n;
            continue;
        }
        const auto n = std::min(wanted - written, static_cast<std::size_t>(s.owedSilence));
        for (int c = 0; c < s.channels; ++c) {
            std::fill_n(planes[c].begin() + static_cast<std::ptrdiff_t>(written), n, 0.0F);
        }
        written += n;
        s.owedSilence -= static_cast<std::int64_t>(n);
    }
    return written;
}

Result<std::int64_t>
decodeAudioBlocks(const std::filesystem::path& path, int sampleRate, int channels,
                  std::size_t blockFrames,
                  const std::function<bool(std::span<const float* const>, std::size_t)>& block)
{
    auto opened = AudioReader::open(path, sampleRate, channels);
    if (!opened) {
        return Result<std::int64_t>::failure(opened.error());
    }
    AudioReader reader = std::move(opened).value();
    blockFrames = std::max<std::size_t>(blockFrames, 1);
    std::vector<std::vector<float>> buffers(static_cast<std::size_t>(channels),
                                            std::vector<float>(blockFrames));
    std::vector<std::span<float>> spans(buffers.begin(), buffers.end());
    std::vector<const float*> pointers;
    pointers.reserve(buffers.size());
    for (const auto& buffer : buffers) {
        pointers.push_back(buffer.data());
    }
    std::int64_t total = 0;
    while (const std::size_t n = reader.read(spans)) {
        total += static_cast<std::int64_t>(n);
        if (!block(pointers, n)) {
            break;
        }
    }
    return {total};
}

Result<DecodedAudio> decodeAudio(const std::filesystem::path& path, int sampleRate, int channels)
{
    DecodedAudio audio;
    audio.sampleRate = sampleRate;
    audio.channels.resize(static_cast<std::size_t>(std::clamp(channels, 0, kMaxChannels)));
    auto decoded = decodeAudioBlocks(path, sampleRate, channels, 16384,
                                     [&](std::span<const float* const> planes, std::size_t n) {
                                         for (std::size_t c = 0; c < audio.channels.size(); ++c) {
                                             audio.channels[c].insert(audio.channels[c].end(),
                                                                      planes[c], planes[c] + n);
                                         }
                                         return true;
                                     });
    if (!decoded) {
        return Result<DecodedAudio>::failure(decoded.error());
    }
    return {std::move(audio)};
}

} // namespace tellwave
