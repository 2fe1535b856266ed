#pragma once

#include "media/internal/ffmpeg.h"
#include "studio/mediatypes.h"
#include "util/result.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tellwave::media {

struct OutputSettings {
    MediaFormat format;
    int width = 0;
    int height = 0;
    double frameRate = 30;
    std::int64_t videoBitRate = 6'000'000;
    std::int64_t soundBitRate = 128'000;
};

/// One recording (the take's main one, or its screen): encoders and the container on a thread
/// of their own, handing out one-second pieces as they are made. The container never seeks
/// back (fragmented MP4 with a fragment per second, or WebM with a cluster per second), each
/// fragment starting on a key frame, so any first part of the pieces is a playable file.
class TakeOutput {
public:
    using PieceSink = std::function<void(std::string bytes)>;

    [[nodiscard]] static Result<std::unique_ptr<TakeOutput>> open(const OutputSettings& settings,
                                                                  PieceSink sink);
    ~TakeOutput();
    TakeOutput(const TakeOutput&) = delete;
    TakeOutput& operator=(const TakeOutput&) = delete;
    TakeOutput(TakeOutput&&) = delete;
    TakeOutput& operator=(TakeOutput&&) = delete;

    /// The media type of what is written, profile and level included.
    [[nodiscard]] const std::string& writtenType() const { return m_writtenType; }
    [[nodiscard]] bool hasPicture() const { return m_video != nullptr; }

    /// Queues a picture (yuv420p at the output's size) at `ms` of take time. Capture never
    /// waits: when the encoder is behind, the oldest waiting picture is dropped and counted.
    void pushPicture(FramePtr picture, std::int64_t ms);
    /// Queues 48 kHz mono sound; sound is never dropped.
    void pushSound(const float* samples, int count);
    /// Encodes what is queued, ends the file and hands out the last piece.
    void finish();

    [[nodiscard]] std::int64_t picturesDropped() const { return m_dropped; }
    [[nodiscard]] std::int64_t picturesEncoded() const { return m_encoded; }

private:
    TakeOutput() = default;
    static int writeBytes(void* opaque, std::uint8_t* data, int size);
    void run();
    void encodeSound(const std::vector<float>& samples, bool last);
    void encodePicture(FramePtr picture, std::int64_t ms);
    void drain(AVCodecContext* codec, AVStream* stream);
    void write(AVPacket* packet, AVCodecContext* codec, AVStream* stream);
    void cut();

    PieceSink m_sink;
    std::string m_writtenType;
    AVFormatContext* m_muxer = nullptr;
    AVIOContext* m_io = nullptr;
    std::string m_bytes;
    CodecPtr m_video;
    CodecPtr m_sound;
    AVStream* m_videoStream = nullptr;
    AVStream* m_soundStream = nullptr;
    PacketPtr m_packet;

    std::vector<float> m_soundWaiting;
    std::int64_t m_soundPts = 0;
    std::int64_t m_lastPicturePts = -1;
    std::int64_t m_nextCutMs = 0;
    std::deque<std::int64_t> m_forcedKeys;
    bool m_pictureWritten = false;
    std::int64_t m_nextSoundCut = 0;

    static constexpr std::size_t kPicturesWaiting = 3;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<FramePtr, std::int64_t>> m_pictures;
    std::vector<float> m_sounds;
    bool m_finishing = false;
    std::thread m_thread;
    std::atomic<std::int64_t> m_dropped = 0;
    std::atomic<std::int64_t> m_encoded = 0;
};

/// Which containers and encoders this build of FFmpeg carries.
[[nodiscard]] EncoderSupport encoderSupport();

} // namespace tellwave::media
