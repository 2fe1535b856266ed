#pragma once

#include "media/internal/ffmpeg.h"
#include "util/result.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace tellwave::media {

/// What to open with libavformat: a device or graph (`format`), its address and options.
struct CaptureInput {
    std::string format; ///< "lavfi", "pulse", "x11grab", or "" to guess from a file
    std::string url;
    std::map<std::string, std::string> options;
    bool video = false;
    /// Deliver in real time, as a file or a graph would otherwise come as fast as it decodes.
    bool paced = false;
    /// Sound that goes on as silence once the input ends, like a microphone left open.
    bool silenceAfterEnd = false;
};

/// One picture or sound input on a thread of its own. Pictures come as decoded; sound comes
/// as 48 kHz mono floats, the one rate every recording and the level meter share.
class AvCapture {
public:
    static constexpr int kSampleRate = 48000;

    using PictureSink = std::function<void(const AVFrame& frame)>;
    using SoundSink = std::function<void(const float* samples, int count)>;
    /// The input ended or failed; no more frames come.
    using EndSink = std::function<void(const std::string& why)>;

    /// Opens the input on the calling thread, so that a failure is known at once.
    [[nodiscard]] static Result<std::unique_ptr<AvCapture>> open(const CaptureInput& input);
    ~AvCapture();
    AvCapture(const AvCapture&) = delete;
    AvCapture& operator=(const AvCapture&) = delete;
    AvCapture(AvCapture&&) = delete;
    AvCapture& operator=(AvCapture&&) = delete;

    void start(PictureSink picture, SoundSink sound, EndSink end);
    /// Ends the thread; a blocked read is interrupted.
    void stop();

    [[nodiscard]] int width() const;
    [[nodiscard]] int height() const;
    /// Pictures a second, 30 when the input does not say.
    [[nodiscard]] double frameRate() const;

private:
    AvCapture() = default;
    void run();
    bool deliver(AVFrame& frame);
    void runSilence();

    CaptureInput m_input;
    AVFormatContext* m_format = nullptr;
    CodecPtr m_decoder;
    SwrPtr m_resampler;
    int m_stream = -1;
    PictureSink m_picture;
    SoundSink m_sound;
    EndSink m_end;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
    std::int64_t m_firstPts = AV_NOPTS_VALUE;
    std::int64_t m_wallStart = 0;
    std::int64_t m_soundEndMs = 0;
};

/// Milliseconds of the steady clock.
[[nodiscard]] std::int64_t steadyMs();

} // namespace tellwave::media
