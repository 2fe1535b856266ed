#include "media/internal/thumbnail.h"

extern "C" {
#include <libavutil/base64.h>
}

#include <vector>

namespace tellwave::media {

std::optional<std::string> thumbnailOf(const AVFrame& picture, int width)
{
    if (picture.width <= 0 || picture.height <= 0) {
        return std::nullopt;
    }
    const int outWidth = std::min(width, picture.width) & ~1;
    const int outHeight = std::max(
        2, static_cast<int>(static_cast<std::int64_t>(picture.height) * outWidth / picture.width) &
               ~1);
    SwsPtr sws(sws_getContext(picture.width, picture.height,
                              static_cast<AVPixelFormat>(picture.format), outWidth, outHeight,
                              AV_PIX_FMT_YUVJ420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    FramePtr small(av_frame_alloc());
    small->width = outWidth;
    small->height = outHeight;
    small->format = AV_PIX_FMT_YUVJ420P;
    if (!sws || av_frame_get_buffer(small.get(), 0) < 0) {
        return std::nullopt;
    }
    sws_scale(sws.get(), planesOf(picture), stridesOf(picture), 0, picture.height,
              static_cast<std::uint8_t* const*>(small->data),
              static_cast<const int*>(small->linesize));

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (codec == nullptr) {
        return std::nullopt;
    }
    CodecPtr encoder(avcodec_alloc_context3(codec));
    encoder->width = outWidth;
    encoder->height = outHeight;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->time_base = {1, 25};
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * 5;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0) {
        return std::nullopt;
    }
    small->pts = 0;
    small->quality = encoder->global_quality;
    PacketPtr packet(av_packet_alloc());
    if (avcodec_send_frame(encoder.get(), small.get()) < 0 ||
        avcodec_receive_packet(encoder.get(), packet.get()) < 0) {
        return std::nullopt;
    }
    std::vector<char> text(AV_BASE64_SIZE(packet->size));
    if (av_base64_encode(text.data(), static_cast<int>(text.size()), packet->data, packet->size) ==
        nullptr) {
        return std::nullopt;
    }
    return "data:image/jpeg;base64," + std::string(text.data());
}

} // namespace tellwave::media
