#include "media/internal/avcapture.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace tellwave::media {

namespace {

// Silence after a file's end comes in slices this long, like a device's reads.
constexpr int kSilenceSliceMs = 20;

int interruptWhenStopping(void* opaque)
{
    return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

void sleepUntilMs(std::int64_t at, const std::atomic<bool>& stopping)
{
    // Short sleeps, so a stop is seen within a few milliseconds.
    while (!stopping.load()) {
        const std::int64_t left = at - steadyMs();
        if (left <= 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(left, 20)));
    }
}

} // namespace

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Result<std::unique_ptr<AvCapture>> AvCapture::open(const CaptureInput& input)
{
    using R = Result<std::unique_ptr<AvCapture>>;
    setUpFfmpeg();
    std::unique_ptr<AvCapture> capture(new AvCapture());
    capture->m_input = input;
    const AVInputFormat* format = nullptr;
    if (!input.format.empty()) {
        format = av_find_input_format(input.format.c_str());
        if (format == nullptr) {
            return R::failure("This build can’t read " + input.format + " inputs.");
        }
    }
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : input.options) {
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    }
    capture->m_format = avformat_alloc_context();
    capture->m_format->interrupt_callback = {interruptWhenStopping, &capture->m_stopping};
    int rc = avformat_open_input(&capture->m_format, input.url.c_str(), format, &options);
    av_dict_free(&options);
    if (rc < 0) {
        return R::failure(avErrorText(rc));
    }
    if ((rc = avformat_find_stream_info(capture->m_format, nullptr)) < 0) {
        return R::failure(avErrorText(rc));
    }
    const AVMediaType wanted = input.video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    const AVCodec* codec = nullptr;
    capture->m_stream = av_find_best_stream(capture->m_format, wanted, -1, -1, &codec, 0);
    if (capture->m_stream < 0 || codec == nullptr) {
        return R::failure(input.video ? "It holds no picture." : "It holds no sound.");
    }
    capture->m_decoder.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(capture->m_decoder.get(),
                                  capture->m_format->streams[capture->m_stream]->codecpar);
    if ((rc = avcodec_open2(capture->m_decoder.get(), codec, nullptr)) < 0) {
        return R::failure(avErrorText(rc));
    }
    if (!input.video) {
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext* swr = nullptr;
        rc = swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, kSampleRate,
                                 &capture->m_decoder->ch_layout, capture->m_decoder->sample_fmt,
                                 capture->m_decoder->sample_rate, 0, nullptr);
        capture->m_resampler.reset(swr);
        if (rc < 0 || swr_init(swr) < 0) {
            return R::failure("Its sound can’t be converted.");
        }
    }
    return {std::move(capture)};
}

AvCapture::~AvCapture()
{
    stop();
    avformat_close_input(&m_format);
}

void AvCapture::start(PictureSink picture, SoundSink sound, EndSink end)
{
    m_picture = std::move(picture);
    m_sound = std::move(sound);
    m_end = std::move(end);
    m_thread = std::thread([this] { run(); });
}

void AvCapture::stop()
{
    m_stopping = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

int AvCapture::width() const
{
    return m_decoder ? m_decoder->width : 0;
}

int AvCapture::height() const
{
    return m_decoder ? m_decoder->height : 0;
}

double AvCapture::frameRate() const
{
    if (m_format == nullptr || m_stream < 0) {
        return 30;
    }
    const AVRational rate = m_format->streams[m_stream]->avg_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30;
}

bool AvCapture::deliver(AVFrame& frame)
{
    const AVRational base = m_format->streams[m_stream]->time_base;
    const std::int64_t pts = frame.best_effort_timestamp;
    if (m_input.paced && pts != AV_NOPTS_VALUE) {
        if (m_firstPts == AV_NOPTS_VALUE) {
            m_firstPts = pts;
            m_wallStart = steadyMs();
        }
        sleepUntilMs(m_wallStart + av_rescale_q(pts - m_firstPts, base, {1, 1000}), m_stopping);
    }
    if (m_stopping) {
        return false;
    }
    if (m_input.video) {
        m_picture(frame);
        return true;
    }
    const int room = swr_get_out_samples(m_resampler.get(), frame.nb_samples);
    std::vector<float> samples(static_cast<std::size_t>(std::max(room, 0)));
    std::uint8_t* out = bytesOf(samples.data());
    const int made =
        swr_convert(m_resampler.get(), &out, room, inputPlanes(frame), frame.nb_samples);
    if (made > 0) {
        m_sound(samples.data(), made);
    }
    if (m_input.paced && pts != AV_NOPTS_VALUE) {
        m_soundEndMs = m_wallStart + av_rescale_q(pts - m_firstPts, base, {1, 1000}) +
                       std::int64_t{frame.nb_samples} * 1000 / std::max(frame.sample_rate, 1);
    }
    return true;
}

void AvCapture::run()
{
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    std::string why;
    while (!m_stopping) {
        int rc = av_read_frame(m_format, packet.get());
        if (rc == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (rc < 0) {
            why = rc == AVERROR_EOF ? "ended" : avErrorText(rc);
            break;
        }
        if (packet->stream_index != m_stream) {
            av_packet_unref(packet.get());
            continue;
        }
        rc = avcodec_send_packet(m_decoder.get(), packet.get());
        av_packet_unref(packet.get());
        while (rc >= 0 && avcodec_receive_frame(m_decoder.get(), frame.get()) >= 0) {
            const bool more = deliver(*frame);
            av_frame_unref(frame.get());
            if (!more) {
                break;
            }
        }
    }
    if (m_stopping) {
        return;
    }
    if (!m_input.video && m_input.silenceAfterEnd) {
        runSilence();
        return;
    }
    m_end(why);
}

void AvCapture::runSilence()
{
    const std::vector<float> slice(kSampleRate * kSilenceSliceMs / 1000, 0.0F);
    // Silence goes on from where the last sound ends, so the sample clock keeps to the wall's.
    std::int64_t next = m_soundEndMs > 0 ? m_soundEndMs - kSilenceSliceMs : steadyMs();
    while (!m_stopping) {
        next += kSilenceSliceMs;
        sleepUntilMs(next, m_stopping);
        if (!m_stopping) {
            m_sound(slice.data(), static_cast<int>(slice.size()));
        }
    }
}

} // namespace tellwave::media
