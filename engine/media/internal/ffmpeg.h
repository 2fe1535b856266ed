#pragma once

// FFmpeg's C headers and small owners for its objects, for the recorder's own files only.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tellwave::media {

struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct CodecFree {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct SwrFree {
    void operator()(SwrContext* swr) const { swr_free(&swr); }
};
struct SwsFree {
    void operator()(SwsContext* sws) const { sws_freeContext(sws); }
};
struct InputCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;

/// Devices registered and FFmpeg's own notes silenced, once per process: problems reach the
/// user as messages.
inline void setUpFfmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] {
        avdevice_register_all();
        av_log_set_level(AV_LOG_FATAL);
    });
}

/// FFmpeg's buffers are bytes; the recorder's sound is floats. The casts live here only.
inline std::uint8_t* bytesOf(float* samples)
{
    return reinterpret_cast<std::uint8_t*>(samples); // NOLINT(*-reinterpret-cast): FFmpeg's API
}
inline float* floatsOf(std::uint8_t* bytes)
{
    return reinterpret_cast<float*>(bytes); // NOLINT(*-reinterpret-cast): FFmpeg's API
}
/// A decoded frame's planes as the converters take them.
inline const std::uint8_t** inputPlanes(const AVFrame& frame)
{
    return const_cast<const std::uint8_t**>(frame.extended_data); // NOLINT(*-const-cast)
}
inline const std::uint8_t* const* planesOf(const AVFrame& frame)
{
    return static_cast<const std::uint8_t* const*>(frame.data);
}
inline const int* stridesOf(const AVFrame& frame)
{
    return static_cast<const int*>(frame.linesize);
}

/// Three bytes as six upper-case hex digits: H.264's profile, constraints and level.
inline std::string profileHex(const std::uint8_t* bytes)
{
    static constexpr std::string_view digits = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 3; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

/// FFmpeg's text for an error code.
inline std::string avErrorText(int code)
{
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

/// A new frame holding a reference to `frame`'s buffers.
inline FramePtr referenceOf(const AVFrame* frame)
{
    FramePtr copy(av_frame_alloc());
    if (copy && av_frame_ref(copy.get(), frame) < 0) {
        copy.reset();
    }
    return copy;
}

} // namespace tellwave::media
