#pragma once

#include "studio/mediatypes.h"
#include "studio/studiorecords.h"
#include "util/result.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace tellwave {

class StudioStorage;

namespace recordermessages {
inline constexpr std::string_view noCamera = "No camera found on this device.";
inline constexpr std::string_view cameraFailed = "Couldn’t open the camera.";
inline constexpr std::string_view noMicrophone = "No microphone found on this device.";
inline constexpr std::string_view microphoneFailed = "Couldn’t open the microphone.";
inline constexpr std::string_view screenFailed = "Couldn’t start sharing the screen.";
inline constexpr std::string_view screenStopped =
    "Screen sharing stopped, so the take was ended and saved.";
inline constexpr std::string_view cameraStopped =
    "The camera stopped sending pictures, so the take goes on with its last picture.";
inline constexpr std::string_view cameraResized =
    "The camera changed its picture size, so the take goes on with it fitted to the take.";
inline constexpr std::string_view noMediaType = "This device can’t record video.";
} // namespace recordermessages

/// Where a take's picture and sound come from. Each is a source name, or empty for none:
/// "lavfi:GRAPH" (an FFmpeg filter graph as a camera), "wav:FILE" (a sound file played in real
/// time as the microphone), "pulse:" or "pulse:NAME" (a PulseAudio source), "x11:DISPLAY" or
/// "x11:DISPLAY:WINDOW-ID" (the screen or one window), "pipewire:FD:NODE" (the desktop portal's
/// stream) or "gst:PIPELINE" (a GStreamer source) for the screen, and "push:" for a camera or
/// microphone the window reads itself (handed in with pushCameraFrame and pushMicrophone).
struct RecorderSources {
    std::string camera;
    std::string microphone;
    std::string screen;
    /// Records the computer's sound with the screen, from the default output's monitor.
    bool screenSound = true;
    /// The camera's picture size and rate, for "push:" cameras.
    int pushWidth = 1280;
    int pushHeight = 720;
};

/// A picture as the encoder got it: yuv420p planes, valid while the object lives.
class RecorderPicture {
public:
    RecorderPicture() = default;
    virtual ~RecorderPicture() = default;
    RecorderPicture(const RecorderPicture&) = delete;
    RecorderPicture& operator=(const RecorderPicture&) = delete;
    RecorderPicture(RecorderPicture&&) = delete;
    RecorderPicture& operator=(RecorderPicture&&) = delete;
    [[nodiscard]] virtual int width() const = 0;
    [[nodiscard]] virtual int height() const = 0;
    [[nodiscard]] virtual const std::uint8_t* plane(int index) const = 0;
    [[nodiscard]] virtual int stride(int index) const = 0;
};

/// A picture handed in by a camera the window reads itself (Qt's camera).
struct CameraFrame {
    enum class Format { rgba, bgra, nv12, yuv420p };
    Format format = Format::rgba;
    int width = 0;
    int height = 0;
    std::array<const std::uint8_t*, 3> planes{};
    std::array<int, 3> strides{};
};

struct RecorderCounters {
    std::int64_t picturesEncoded = 0;
    std::int64_t picturesDropped = 0;
    /// Pictures repeated while the camera sent none.
    std::int64_t picturesRepeated = 0;
    std::int64_t piecesStored = 0;
    std::int64_t screenPicturesDropped = 0;
};

/// Samples of the microphone, counted from its opening, and take time: a sample s is at
/// (s − firstRecorded − paused) / rate seconds into the take.
struct SampleClock {
    int rate = 48000;
    std::int64_t firstRecorded = 0;
    std::int64_t paused = 0;

    [[nodiscard]] double takeSeconds(std::int64_t sample) const
    {
        return static_cast<double>(sample - firstRecorded - paused) / rate;
    }
};

/// What went wrong during a take; `endTake` when the take must be ended and saved now.
struct RecorderProblem {
    std::string message;
    bool endTake = false;
};

/// Records one take at a time from its sources into the studio: the take is stored
/// "recording" at the start, one-second pieces of each recording are stored as they are made
/// (a crash loses at most the last second), and stop joins them and stores it "ready". Paused
/// spans are left out of the media. Encoding runs on worker threads; capture never waits.
/// Every call comes from one thread (the window's or the command's).
class TakeRecorder {
public:
    explicit TakeRecorder(StudioStorage& storage);
    ~TakeRecorder();
    TakeRecorder(const TakeRecorder&) = delete;
    TakeRecorder& operator=(const TakeRecorder&) = delete;
    TakeRecorder(TakeRecorder&&) = delete;
    TakeRecorder& operator=(TakeRecorder&&) = delete;

    /// Problems come on capture or storage threads.
    void setProblemHandler(std::function<void(const RecorderProblem&)> handler);
    /// Every microphone sample with the number of the first, recording or not, for the
    /// recogniser and the level meter that share the capture. Set before start.
    void setSoundListener(std::function<void(const float*, int, std::int64_t first)> listener);

    /// Leaves out what `allowed` lacks from what this build can encode (a setting, or a test of
    /// another build's choice).
    void limitEncoders(const EncoderSupport& allowed);

    /// Opens the sources (closing any open before): previews, the level and the sound listener
    /// run from here on, and they stay open from take to take until close().
    [[nodiscard]] Result<std::monostate> open(const RecorderSources& sources);
    /// Closes the sources; nothing while a take records.
    void close();
    /// Starts `take` (id, script and title filled in; the rest comes from the open sources).
    /// The take is stored "recording" before this returns.
    [[nodiscard]] Result<Take> start(Take take);
    /// open(), then start().
    [[nodiscard]] Result<Take> start(Take take, const RecorderSources& sources);
    void pause();
    void resume();
    /// Stores the take with this timeline while it records, so a crash keeps it.
    void saveTimeline(const TakeTimeline& timeline);
    /// Ends the take: the last pieces, the files joined, the take stored "ready" with the
    /// timeline given (its duration is the take's).
    [[nodiscard]] Result<Take> stop(const TakeTimeline& timeline);
    [[nodiscard]] bool recording() const;

    /// Hands in a picture of a "push:" camera.
    void pushCameraFrame(const CameraFrame& frame);
    /// Hands in mono samples of a "push:" microphone, at any rate (converted to the take's).
    void pushMicrophone(const float* samples, int count, int rate);
    /// The latest pictures, the same the encoders got, for the previews.
    [[nodiscard]] std::shared_ptr<const RecorderPicture> latestCameraPicture() const;
    [[nodiscard]] std::shared_ptr<const RecorderPicture> latestScreenPicture() const;

    /// The root mean square of the microphone's last 2048 samples.
    [[nodiscard]] double microphoneLevel() const;
    [[nodiscard]] SampleClock sampleClock() const;
    [[nodiscard]] RecorderCounters counters() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

/// The media type the take's main recording (or its screen's) is written as with this build:
/// the first of the list the encoders support.
[[nodiscard]] std::optional<std::string> recorderMediaType(bool camera, bool screen);

} // namespace tellwave
