#include "media/framereader.h"

#include "media/internal/ffmpeg.h"

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tellwave {

using namespace media;

namespace {

// Larger pictures than this are taken as a hostile file rather than decoded.
constexpr int kMaxSide = 16384;
// A decoder failing this many times running has nothing more to give.
constexpr int kMaxFailures = 200;
// Timestamps and listed times differ by rounding; closer than this is the same moment.
constexpr double kSameMoment = 1e-3;
// A time further back than this reopens the track rather than showing an older picture.
constexpr double kSeekBehind = 0.5;
// Past the last picture's end by more than this, the file has no picture for the time.
constexpr double kHoldLast = 1.0;
// sws writes rows in vector-sized steps.
constexpr int kRowAlign = 64;

struct Decoded {
    FramePtr frame;
    double time = 0;
    std::int64_t serial = 0;
};

} // namespace

struct FrameReader::Impl {
    InputPtr input;
    CodecPtr codec;
    PacketPtr packet;
    int stream = -1;
    double timeBase = 0;
    std::int64_t start = 0;
    std::vector<double> times;
    std::size_t index = 0;
    int fitWidth = 0;
    int fitHeight = 0;
    FramePixels pixels = FramePixels::Bgra;
    FrameFit fit = FrameFit::Contain;

    std::optional<Decoded> current;
    std::optional<Decoded> ahead;
    bool draining = false;
    bool ended = false;
    int failures = 0;
    int seeks = 0;
    double lastTime = 0;
    std::int64_t decodedCount = 0;

    /// A 4:2:0 picture scaled before its conversion, for the fast road.
    std::vector<std::uint8_t> scaled;
    SwsPtr sws;
    int swsWidth = 0;
    int swsHeight = 0;
    int swsFormat = -1;
    int swsOutput = -1;
    std::vector<std::shared_ptr<std::vector<std::uint8_t>>> pool;
    std::optional<VideoFrame> converted;
    std::int64_t convertedSerial = 0;

    std::optional<Decoded> decodeOne();
    void seek(double t);
    std::optional<VideoFrame> convert(const Decoded& decoded);
    bool bgraFrom420(const AVFrame& frame, std::uint8_t* bgra, int stride, int width, int height);
    std::optional<VideoFrame> toPlanes(const Decoded& decoded, int width, int height);
    SwsContext* scalerTo(const AVFrame& frame, int width, int height, AVPixelFormat output);
    std::shared_ptr<std::vector<std::uint8_t>> freeBuffer(std::size_t size);
};

std::optional<Decoded> FrameReader::Impl::decodeOne()
{
    FramePtr frame(av_frame_alloc());
    while (!ended) {
        const int received = avcodec_receive_frame(codec.get(), frame.get());
        if (received == 0) {
            failures = 0;
            if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxSide ||
                frame->height > kMaxSide) {
                av_frame_unref(frame.get());
                continue;
            }
            const std::int64_t stamp = frame->best_effort_timestamp;
            const double time =
                stamp == AV_NOPTS_VALUE ? lastTime : static_cast<double>(stamp - start) * timeBase;
            lastTime = time;
            return Decoded{std::move(frame), time, ++decodedCount};
        }
        if (received == AVERROR_EOF) {
            ended = true;
            break;
        }
        if (received != AVERROR(EAGAIN) && ++failures > kMaxFailures) {
            ended = true;
            break;
        }
        if (draining) {
            // A decoder that neither gives frames nor ends after the flush packet.
            if (++failures > kMaxFailures) {
                ended = true;
            }
            continue;
        }
        const int read = av_read_frame(input.get(), packet.get());
        if (read < 0) {
            draining = true;
            avcodec_send_packet(codec.get(), nullptr);
            continue;
        }
        if (packet->stream_index == stream && avcodec_send_packet(codec.get(), packet.get()) < 0 &&
            ++failures > kMaxFailures) {
            ended = true;
        }
        av_packet_unref(packet.get());
    }
    return std::nullopt;
}

void FrameReader::Impl::seek(double t)
{
    const auto target = start + static_cast<std::int64_t>(std::floor(std::max(0.0, t) / timeBase));
    if (av_seek_frame(input.get(), stream, target, AVSEEK_FLAG_BACKWARD) < 0) {
        return;
    }
    avcodec_flush_buffers(codec.get());
    current.reset();
    ahead.reset();
    converted.reset();
    draining = false;
    ended = false;
    failures = 0;
    ++seeks;
}

std::shared_ptr<std::vector<std::uint8_t>> FrameReader::Impl::freeBuffer(std::size_t size)
{
    for (auto& buffer : pool) {
        if (buffer.use_count() == 1) {
            buffer->resize(size);
            return buffer;
        }
    }
    // Every buffer is still held downstream: the pool grows only as far as the caller's queue.
    pool.push_back(std::make_shared<std::vector<std::uint8_t>>(size));
    return pool.back();
}

std::optional<VideoFrame> FrameReader::Impl::convert(const Decoded& decoded)
{
    const AVFrame& frame = *decoded.frame;
    if (converted && convertedSerial == decoded.serial) {
        return converted;
    }
    // Its buffer may go back to the pool.
    converted.reset();
    int width = frame.width;
    int height = frame.height;
    if (fitWidth > 0 && fitHeight > 0) {
        const double across = static_cast<double>(fitWidth) / frame.width;
        const double down = static_cast<double>(fitHeight) / frame.height;
        if (fit == FrameFit::Contain) {
            const double scale = std::min(across, down);
            width = std::clamp(static_cast<int>(std::lround(frame.width * scale)), 1, fitWidth);
            height = std::clamp(static_cast<int>(std::lround(frame.height * scale)), 1, fitHeight);
        } else {
            const double scale = std::max(across, down);
            width = std::clamp(static_cast<int>(std::lround(frame.width * scale)), fitWidth,
                               std::max(fitWidth, kMaxSide));
            height = std::clamp(static_cast<int>(std::lround(frame.height * scale)), fitHeight,
                                std::max(fitHeight, kMaxSide));
        }
    }
    if (pixels == FramePixels::Yuv420) {
        return toPlanes(decoded, width, height);
    }
    const int stride = (width * 4 + kRowAlign - 1) / kRowAlign * kRowAlign;
    auto buffer = freeBuffer(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    if (bgraFrom420(frame, buffer->data(), stride, width, height)) {
        converted = VideoFrame{std::move(buffer), width, height, stride, decoded.time};
        convertedSerial = decoded.serial;
        return converted;
    }
    SwsContext* scaler = scalerTo(frame, width, height, AV_PIX_FMT_BGRA);
    if (scaler == nullptr) {
        return std::nullopt;
    }
    std::array<std::uint8_t*, 4> planes{buffer->data(), nullptr, nullptr, nullptr};
    std::array<int, 4> strides{stride, 0, 0, 0};
    sws_scale(scaler, planesOf(frame), stridesOf(frame), 0, frame.height, planes.data(),
              strides.data());
    // Opaque pictures: BGRA with full alpha is already premultiplied.
    converted = VideoFrame{std::move(buffer), width, height, stride, decoded.time};
    convertedSerial = decoded.serial;
    return converted;
}

SwsContext* FrameReader::Impl::scalerTo(const AVFrame& frame, int width, int height,
                                        AVPixelFormat output)
{
    if (!sws || swsWidth != width || swsHeight != height || swsFormat != frame.format ||
        swsOutput != output) {
        sws.reset(sws_getContext(frame.width, frame.height,
                                 static_cast<AVPixelFormat>(frame.format), width, height, output,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr));
        swsWidth = width;
        swsHeight = height;
        swsFormat = frame.format;
        swsOutput = output;
    }
    return sws.get();
}

std::optional<VideoFrame> FrameReader::Impl::toPlanes(const Decoded& decoded, int width, int height)
{
    const AVFrame& frame = *decoded.frame;
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const int stride = (width + kRowAlign - 1) / kRowAlign * kRowAlign;
    const int chromaStride = (chromaWidth + kRowAlign - 1) / kRowAlign * kRowAlign;
    const auto lumaSize = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const auto chromaSize =
        static_cast<std::size_t>(chromaStride) * static_cast<std::size_t>(chromaHeight);
    auto buffer = freeBuffer(lumaSize + 2 * chromaSize);
    std::uint8_t* y = buffer->data();
    const PicturePlanes out{{y, y + lumaSize, y + lumaSize + chromaSize},
                            {stride, chromaStride, chromaStride},
                            width,
                            height};
    const bool limited420 =
        frame.format == AV_PIX_FMT_YUV420P && frame.color_range != AVCOL_RANGE_JPEG;
    if (limited420 && width == frame.width && height == frame.height) {
        copyPlanes({{frame.data[0], frame.data[1], frame.data[2]},
                    {frame.linesize[0], frame.linesize[1], frame.linesize[2]},
                    width,
                    height},
                   out);
    } else if (limited420) {
        if (libyuv::I420Scale(frame.data[0], frame.linesize[0], frame.data[1], frame.linesize[1],
                              frame.data[2], frame.linesize[2], frame.width, frame.height,
                              out.data[0], out.stride[0], out.data[1], out.stride[1], out.data[2],
                              out.stride[2], width, height, libyuv::kFilterBilinear) != 0) {
            return std::nullopt;
        }
    } else {
        // Other formats and full range: swscale converts them to what the encoders take.
        SwsContext* scaler = scalerTo(frame, width, height, AV_PIX_FMT_YUV420P);
        if (scaler == nullptr) {
            return std::nullopt;
        }
        // swscale reads four plane pointers and strides.
        const std::array<std::uint8_t*, 4> planes{out.data[0], out.data[1], out.data[2], nullptr};
        const std::array<int, 4> strides{out.stride[0], out.stride[1], out.stride[2], 0};
        sws_scale(scaler, planesOf(frame), stridesOf(frame), 0, frame.height, planes.data(),
                  strides.data());
    }
    converted =
        VideoFrame{std::move(buffer), width, height, stride, decoded.time, true, chromaStride};
    convertedSerial = decoded.serial;
    return converted;
}

// 4:2:0 pictures, what cameras and our own recordings hold, go through libyuv: the same BT.601
// conversion as swscale's, several times faster. Anything else is left to swscale.
bool FrameReader::Impl::bgraFrom420(const AVFrame& frame, std::uint8_t* bgra, int stride, int width,
                                    int height)
{
    if (frame.format != AV_PIX_FMT_YUV420P && frame.format != AV_PIX_FMT_YUVJ420P) {
        return false;
    }
    const bool full = frame.format == AV_PIX_FMT_YUVJ420P || frame.color_range == AVCOL_RANGE_JPEG;
    const std::uint8_t* y = frame.data[0];
    const std::uint8_t* u = frame.data[1];
    const std::uint8_t* v = frame.data[2];
    int yStride = frame.linesize[0];
    int uStride = frame.linesize[1];
    int vStride = frame.linesize[2];
    if (width != frame.width || height != frame.height) {
        const int chromaWidth = (width + 1) / 2;
        const int chromaHeight = (height + 1) / 2;
        const auto lumaSize = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        const auto chromaSize =
            static_cast<std::size_t>(chromaWidth) * static_cast<std::size_t>(chromaHeight);
        scaled.resize(lumaSize + 2 * chromaSize);
        std::uint8_t* sy = scaled.data();
        std::uint8_t* su = sy + lumaSize;
        std::uint8_t* sv = su + chromaSize;
        if (libyuv::I420Scale(y, yStride, u, uStride, v, vStride, frame.width, frame.height, sy,
                              width, su, chromaWidth, sv, chromaWidth, width, height,
                              libyuv::kFilterBilinear) != 0) {
            return false;
        }
        y = sy;
        u = su;
        v = sv;
        yStride = width;
        uStride = chromaWidth;
        vStride = chromaWidth;
    }
    // libyuv's "ARGB" is B, G, R, A in memory: the layout of VideoFrame.
    const int rc =
        full ? libyuv::J420ToARGB(y, yStride, u, uStride, v, vStride, bgra, stride, width, height)
             : libyuv::I420ToARGB(y, yStride, u, uStride, v, vStride, bgra, stride, width, height);
    return rc == 0;
}

FrameReader::FrameReader(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}
FrameReader::~FrameReader() = default;
FrameReader::FrameReader(FrameReader&& other) noexcept = default;
FrameReader& FrameReader::operator=(FrameReader&& other) noexcept = default;

ConstPicturePlanes VideoFrame::planes() const
{
    const std::uint8_t* y = data();
    const auto lumaSize = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const auto chromaSize =
        static_cast<std::size_t>(chromaStride) * static_cast<std::size_t>((height + 1) / 2);
    return {{y, y + lumaSize, y + lumaSize + chromaSize},
            {stride, chromaStride, chromaStride},
            width,
            height};
}

std::optional<FrameReader> FrameReader::open(const std::filesystem::path& path,
                                             std::vector<double> times, int fitWidth, int fitHeight,
                                             FramePixels pixels, FrameFit fit)
{
    if (times.empty()) {
        return std::nullopt;
    }
    setUpFfmpeg();
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        return std::nullopt;
    }
    auto impl = std::make_unique<Impl>();
    impl->input.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        return std::nullopt;
    }
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || decoder == nullptr) {
        return std::nullopt;
    }
    const AVStream& track = *raw->streams[stream];
    if ((track.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 ||
        track.codecpar->width > kMaxSide || track.codecpar->height > kMaxSide) {
        return std::nullopt;
    }
    // Only this track is read; the demuxer skips the others' packets cheaply.
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        if (static_cast<int>(i) != stream) {
            raw->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    impl->codec.reset(avcodec_alloc_context3(decoder));
    if (!impl->codec || avcodec_parameters_to_context(impl->codec.get(), track.codecpar) < 0) {
        return std::nullopt;
    }
    impl->codec->thread_count = 1;
    if (avcodec_open2(impl->codec.get(), decoder, nullptr) < 0) {
        return std::nullopt;
    }
    impl->packet.reset(av_packet_alloc());
    impl->stream = stream;
    impl->timeBase = av_q2d(track.time_base);
    impl->start = track.start_time != AV_NOPTS_VALUE ? track.start_time : 0;
    impl->times = std::move(times);
    impl->fitWidth = fitWidth;
    impl->fitHeight = fitHeight;
    impl->pixels = pixels;
    impl->fit = fit;
    impl->pool.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        impl->pool.push_back(std::make_shared<std::vector<std::uint8_t>>());
    }
    return FrameReader(std::move(impl));
}

std::optional<VideoFrame> FrameReader::next()
{
    Impl& r = *m_impl;
    if (r.index >= r.times.size()) {
        return std::nullopt;
    }
    const double t = r.times[r.index++];
    // Where the decoder stands; at the file's end nothing lies ahead to seek to.
    const double known = r.ahead ? r.ahead->time : r.current ? r.current->time : 0;
    const bool atEnd = r.ended && !r.ahead;
    if ((!atEnd && t > known + kSeekAhead) || (r.current && t < r.current->time - kSeekBehind)) {
        r.seek(t);
    }
    while (true) {
        if (!r.ahead) {
            r.ahead = r.decodeOne();
            if (!r.ahead) {
                break;
            }
        }
        if (r.ahead->time > t + kSameMoment) {
            break;
        }
        r.current = std::move(r.ahead);
        r.ahead.reset();
    }
    if (!r.current) {
        // Before the first picture: the first one stands in, as a recording's first frame may
        // come a moment after its sound.
        return r.ahead ? r.convert(*r.ahead) : std::nullopt;
    }
    if (!r.ahead && r.ended) {
        const double length = r.current->frame->pkt_duration > 0
                                  ? static_cast<double>(r.current->frame->pkt_duration) * r.timeBase
                                  : 0;
        if (t > r.current->time + length + kHoldLast) {
            return std::nullopt;
        }
    }
    return r.convert(*r.current);
}

std::size_t FrameReader::remaining() const
{
    return m_impl->times.size() - m_impl->index;
}

int FrameReader::seeks() const
{
    return m_impl->seeks;
}

} // namespace tellwave
