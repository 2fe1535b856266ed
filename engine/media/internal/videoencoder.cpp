#include "media/internal/videoencoder.h"

#include <string_view>

namespace tellwave::media {

namespace {

// Speed settings that keep each encoder well ahead of real time on two cores.
void setSpeed(AVDictionary** options, std::string_view encoder, const VideoEncoderRequest& request)
{
    const bool big = request.width * request.height > 1280 * 720;
    if (encoder == "libx264") {
        if (request.live) {
            av_dict_set(options, "preset", big ? "ultrafast" : "veryfast", 0);
            av_dict_set(options, "tune", "zerolatency", 0);
            av_dict_set(options, "x264-params", "scenecut=0", 0);
        } else {
            // Exported edits: superfast at every size keeps 720p at four times real time and
            // 1080p at twice on two cores; at the export's bit rates it costs little quality.
            av_dict_set(options, "preset", "superfast", 0);
        }
    } else if (encoder == "libx265") {
        av_dict_set(options, "preset", "ultrafast", 0);
        av_dict_set(options, "x265-params", "log-level=none", 0);
    } else if (encoder == "libvpx" || encoder == "libvpx-vp9") {
        av_dict_set(options, "deadline", "realtime", 0);
        av_dict_set(options, "cpu-used", "8", 0);
        av_dict_set(options, "lag-in-frames", "0", 0);
        av_dict_set(options, "row-mt", "1", 0);
    } else if (encoder == "libaom-av1") {
        av_dict_set(options, "usage", "realtime", 0);
        av_dict_set(options, "cpu-used", "8", 0);
    } else if (encoder == "libsvtav1") {
        av_dict_set(options, "preset", "12", 0);
    }
}

} // namespace

Result<CodecPtr> openVideoEncoder(const VideoEncoderRequest& request)
{
    using R = Result<CodecPtr>;
    const AVCodec* codec = avcodec_find_encoder_by_name(request.encoder);
    if (codec == nullptr) {
        return R::failure(std::string("This build can’t encode with ") + request.encoder + ".");
    }
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        return R::failure("The video encoder didn’t start: out of memory");
    }
    AVCodecContext& video = *context;
    video.width = request.width;
    video.height = request.height;
    video.pix_fmt = AV_PIX_FMT_YUV420P;
    video.time_base = request.timeBase;
    video.framerate = av_d2q(request.frameRate, 1000);
    video.bit_rate = request.bitRate;
    video.gop_size = request.gopSize;
    if (request.maxBFrames >= 0) {
        video.max_b_frames = request.maxBFrames;
    }
    video.thread_count = 2;
    if (request.globalHeader) {
        video.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    setSpeed(&options, request.encoder, request);
    const int rc = avcodec_open2(&video, codec, &options);
    av_dict_free(&options);
    if (rc < 0) {
        return R::failure("The video encoder didn’t start: " + avErrorText(rc));
    }
    return {std::move(context)};
}

} // namespace tellwave::media
