#include "media/internal/takeoutput.h"

#include "media/internal/soundencoding.h"
#include "media/internal/videoencoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tellwave::media {

namespace {

constexpr int kSampleRate = 48000;
constexpr int kIoBufferBytes = 1 << 16;

const char* encoderName(const std::string& codec)
{
    if (codec == "h264") {
        return "libx264";
    }
    if (codec == "vp9") {
        return "libvpx-vp9";
    }
    return "libvpx";
}

// Profile, constraints and level of the first sequence parameter set, as six hex digits.
std::string h264Profile(const AVCodecContext& codec)
{
    const std::uint8_t* data = codec.extradata;
    const int size = codec.extradata_size;
    if (data != nullptr && size > 4 && data[0] == 1) {
        return {}; // already avcC; the muxer takes it as it is
    }
    for (int i = 0; i + 6 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0x1F) == 7) {
            return profileHex(data + i + 4);
        }
    }
    return {};
}

} // namespace

EncoderSupport encoderSupport()
{
    setUpFfmpeg();
    EncoderSupport support;
    support.mp4 = av_guess_format("mp4", nullptr, nullptr) != nullptr;
    support.webm = av_guess_format("webm", nullptr, nullptr) != nullptr;
    support.h264 = avcodec_find_encoder_by_name("libx264") != nullptr;
    support.aac = soundEncoder("aac") != nullptr;
    support.vp9 = avcodec_find_encoder_by_name("libvpx-vp9") != nullptr;
    support.vp8 = avcodec_find_encoder_by_name("libvpx") != nullptr;
    support.opus = soundEncoder("opus") != nullptr;
    return support;
}

Result<std::unique_ptr<TakeOutput>> TakeOutput::open(const OutputSettings& settings, PieceSink sink)
{
    using R = Result<std::unique_ptr<TakeOutput>>;
    setUpFfmpeg();
    std::unique_ptr<TakeOutput> output(new TakeOutput());
    output->m_sink = std::move(sink);
    output->m_packet.reset(av_packet_alloc());
    const MediaFormat& format = settings.format;
    if (avformat_alloc_output_context2(&output->m_muxer, nullptr, format.container.c_str(),
                                       nullptr) < 0) {
        return R::failure("This build can’t write " + format.container + ".");
    }
    const bool globalHeader = (output->m_muxer->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    int rc = 0;
    if (!format.video.empty()) {
        VideoEncoderRequest request;
        request.encoder = encoderName(format.video);
        request.width = settings.width;
        request.height = settings.height;
        request.timeBase = {1, 1000};
        request.frameRate = settings.frameRate;
        request.bitRate = settings.videoBitRate;
        // Key frames come when a piece begins, never on their own.
        request.gopSize = 1000;
        request.maxBFrames = 0;
        request.globalHeader = globalHeader;
        request.live = true;
        auto opened = openVideoEncoder(request);
        if (!opened) {
            return R::failure(opened.error());
        }
        output->m_video = std::move(opened).value();
        const AVCodecContext& video = *output->m_video;
        output->m_videoStream = avformat_new_stream(output->m_muxer, nullptr);
        avcodec_parameters_from_context(output->m_videoStream->codecpar, &video);
        output->m_videoStream->time_base = video.time_base;
    }
    if (!format.audio.empty()) {
        const AVCodec* codec = soundEncoder(format.audio);
        // Mono float is laid out alike planar or packed; take whichever the encoder accepts.
        const AVSampleFormat sampleFormat =
            codec != nullptr ? soundFormatFor(*codec, {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT})
                             : AV_SAMPLE_FMT_NONE;
        if (sampleFormat != AV_SAMPLE_FMT_FLTP && sampleFormat != AV_SAMPLE_FMT_FLT) {
            return R::failure("This build can’t encode " + format.audio + ".");
        }
        const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        auto track = openSoundTrack(*output->m_muxer, *codec, mono, sampleFormat, kSampleRate,
                                    settings.soundBitRate);
        if (!track) {
            return R::failure(track.error());
        }
        SoundTrack opened = std::move(track).value();
        output->m_sound = std::move(opened.encoder);
        output->m_soundStream = opened.stream;
    }
    output->m_writtenType = writtenMediaType(
        format, output->m_video && format.video == "h264" ? h264Profile(*output->m_video) : "");

    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    output->m_io = avio_alloc_context(buffer, kIoBufferBytes, 1, output.get(), nullptr,
                                      &TakeOutput::writeBytes, nullptr);
    output->m_io->seekable = 0;
    output->m_muxer->pb = output->m_io;
    output->m_muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    if (format.container == "mp4") {
        // Fragments only where the recorder cuts; the header holds no samples.
        av_dict_set(&options, "movflags", "frag_custom+empty_moov+default_base_moof", 0);
    }
    rc = avformat_write_header(output->m_muxer, &options);
    av_dict_free(&options);
    if (rc < 0) {
        return R::failure("The recording didn’t start: " + avErrorText(rc));
    }
    output->m_thread = std::thread([raw = output.get()] { raw->run(); });
    return {std::move(output)};
}

TakeOutput::~TakeOutput()
{
    finish();
    if (m_muxer != nullptr) {
        avformat_free_context(m_muxer);
    }
    if (m_io != nullptr) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

int TakeOutput::writeBytes(void* opaque, std::uint8_t* data, int size)
{
    static_cast<TakeOutput*>(opaque)->m_bytes.append(std::string_view(
        static_cast<const char*>(static_cast<const void*>(data)), static_cast<std::size_t>(size)));
    return size;
}

void TakeOutput::pushPicture(FramePtr picture, std::int64_t ms)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_finishing) {
            return;
        }
        if (m_pictures.size() >= kPicturesWaiting) {
            m_pictures.pop_front();
            ++m_dropped;
        }
        m_pictures.emplace_back(std::move(picture), ms);
    }
    m_wake.notify_one();
}

void TakeOutput::pushSound(const float* samples, int count)
{
    if (!m_sound) {
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        if (m_finishing) {
            return;
        }
        m_sounds.insert(m_sounds.end(), samples, samples + count);
    }
    m_wake.notify_one();
}

void TakeOutput::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void TakeOutput::run()
{
    for (;;) {
        std::vector<float> sounds;
        FramePtr picture;
        std::int64_t ms = 0;
        bool finishing = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock,
                        [this] { return m_finishing || !m_pictures.empty() || !m_sounds.empty(); });
            sounds.swap(m_sounds);
            if (!m_pictures.empty()) {
                picture = std::move(m_pictures.front().first);
                ms = m_pictures.front().second;
                m_pictures.pop_front();
            }
            finishing = m_finishing && m_pictures.empty() && m_sounds.empty();
        }
        if (!sounds.empty() || finishing) {
            encodeSound(sounds, finishing);
        }
        if (picture) {
            encodePicture(std::move(picture), ms);
        }
        if (finishing) {
            break;
        }
    }
    if (m_video) {
        avcodec_send_frame(m_video.get(), nullptr);
        drain(m_video.get(), m_videoStream);
    }
    if (m_sound) {
        avcodec_send_frame(m_sound.get(), nullptr);
        drain(m_sound.get(), m_soundStream);
    }
    av_write_trailer(m_muxer);
    avio_flush(m_io);
    if (!m_bytes.empty()) {
        m_sink(std::move(m_bytes));
        m_bytes.clear();
    }
}

void TakeOutput::encodeSound(const std::vector<float>& samples, bool last)
{
    if (!m_sound) {
        return;
    }
    m_soundWaiting.insert(m_soundWaiting.end(), samples.begin(), samples.end());
    const int frameSize = m_sound->frame_size > 0 ? m_sound->frame_size : 960;
    const bool smallLast = (m_sound->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    std::size_t used = 0;
    while (m_soundWaiting.size() - used >= static_cast<std::size_t>(frameSize) ||
           (last && used < m_soundWaiting.size())) {
        const int count =
            static_cast<int>(std::min<std::size_t>(frameSize, m_soundWaiting.size() - used));
        FramePtr frame(av_frame_alloc());
        frame->nb_samples = count < frameSize && !smallLast ? frameSize : count;
        frame->format = m_sound->sample_fmt;
        frame->sample_rate = kSampleRate;
        av_channel_layout_copy(&frame->ch_layout, &m_sound->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) {
            return;
        }
        float* out = floatsOf(frame->data[0]);
        std::fill(out, out + frame->nb_samples, 0.0F);
        std::copy_n(m_soundWaiting.data() + used, count, out);
        frame->pts = m_soundPts;
        m_soundPts += frame->nb_samples;
        used += static_cast<std::size_t>(count);
        if (avcodec_send_frame(m_sound.get(), frame.get()) >= 0) {
            drain(m_sound.get(), m_soundStream);
        }
    }
    m_soundWaiting.erase(m_soundWaiting.begin(),
                         m_soundWaiting.begin() + static_cast<std::ptrdiff_t>(used));
}

void TakeOutput::encodePicture(FramePtr picture, std::int64_t ms)
{
    if (!m_video || ms <= m_lastPicturePts) {
        return;
    }
    m_lastPicturePts = ms;
    picture->pts = ms;
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    if (ms >= m_nextCutMs) {
        // Each second's first picture is a key frame that begins the next piece.
        picture->pict_type = AV_PICTURE_TYPE_I;
        m_forcedKeys.push_back(ms);
        m_nextCutMs = (ms / 1000 + 1) * 1000;
    }
    if (avcodec_send_frame(m_video.get(), picture.get()) >= 0) {
        ++m_encoded;
        drain(m_video.get(), m_videoStream);
    }
}

void TakeOutput::drain(AVCodecContext* codec, AVStream* stream)
{
    while (avcodec_receive_packet(codec, m_packet.get()) >= 0) {
        write(m_packet.get(), codec, stream);
        av_packet_unref(m_packet.get());
    }
}

void TakeOutput::write(AVPacket* packet, AVCodecContext* codec, AVStream* stream)
{
    if (codec == m_video.get()) {
        // The container needs each picture's length; a frame's worth at the nominal rate.
        if (packet->duration <= 0) {
            packet->duration = std::max<std::int64_t>(
                1, av_rescale_q(1, av_inv_q(codec->framerate), codec->time_base));
        }
        while (!m_forcedKeys.empty() && m_forcedKeys.front() < packet->pts) {
            m_forcedKeys.pop_front();
        }
        const bool forced = !m_forcedKeys.empty() && m_forcedKeys.front() == packet->pts;
        if (forced) {
            m_forcedKeys.pop_front();
        }
        if (forced && (packet->flags & AV_PKT_FLAG_KEY) != 0 && m_pictureWritten) {
            cut();
        }
        m_pictureWritten = true;
    } else if (!m_video && packet->pts >= m_nextSoundCut) {
        if (m_nextSoundCut > 0) {
            cut();
        }
        m_nextSoundCut = (packet->pts / kSampleRate + 1) * kSampleRate;
    }
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    av_write_frame(m_muxer, packet);
}

void TakeOutput::cut()
{
    av_write_frame(m_muxer, nullptr);
    avio_flush(m_io);
    if (!m_bytes.empty()) {
        m_sink(std::move(m_bytes));
        m_bytes.clear();
    }
}

} // namespace tellwave::media
