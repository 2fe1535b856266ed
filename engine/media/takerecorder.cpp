#include "media/takerecorder.h"

#include "media/internal/avcapture.h"
#include "media/internal/screencapture.h"
#include "media/internal/soundresampler.h"
#include "media/internal/sourcenames.h"
#include "media/internal/takeoutput.h"
#include "media/internal/thumbnail.h"
#include "media/mediafacts.h"
#include "studio/mediatypes.h"
#include "studio/studiorules.h"
#include "studio/studiostorage.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <mutex>
#include <thread>

namespace tellwave {

using namespace media;

namespace {

constexpr int kLevelSamples = 2048;
// A camera silent this long counts as stopped; its last picture stands in from then on.
constexpr std::int64_t kCameraStallMs = 1000;
// The still is taken once the picture has settled.
constexpr std::int64_t kThumbnailAfterMs = 400;

class AvPicture final : public RecorderPicture {
public:
    explicit AvPicture(FramePtr frame)
        : m_frame(std::move(frame))
    {}
    [[nodiscard]] int width() const override { return m_frame->width; }
    [[nodiscard]] int height() const override { return m_frame->height; }
    [[nodiscard]] const std::uint8_t* plane(int index) const override
    {
        return m_frame->data[index];
    }
    [[nodiscard]] int stride(int index) const override { return m_frame->linesize[index]; }
    [[nodiscard]] const AVFrame* frame() const { return m_frame.get(); }

private:
    FramePtr m_frame;
};

/// Scales any picture to one size in yuv420p, remaking its converter when the input changes.
class PictureFitter {
public:
    PictureFitter(int width, int height)
        : m_width(width)
        , m_height(height)
    {}

    FramePtr fit(const AVFrame& in)
    {
        m_sws.reset(sws_getCachedContext(
            m_sws.release(), in.width, in.height, static_cast<AVPixelFormat>(in.format), m_width,
            m_height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
        FramePtr out(av_frame_alloc());
        out->width = m_width;
        out->height = m_height;
        out->format = AV_PIX_FMT_YUV420P;
        if (!m_sws || av_frame_get_buffer(out.get(), 0) < 0) {
            return nullptr;
        }
        sws_scale(m_sws.get(), planesOf(in), stridesOf(in), 0, in.height,
                  static_cast<std::uint8_t* const*>(out->data),
                  static_cast<const int*>(out->linesize));
        return out;
    }

private:
    int m_width;
    int m_height;
    SwsPtr m_sws;
};

} // namespace

struct TakeRecorder::Impl {
    explicit Impl(StudioStorage& storage)
        : storage(storage)
    {}

    StudioStorage& storage;
    std::function<void(const RecorderProblem&)> problemHandler;
    std::function<void(const float*, int, std::int64_t)> soundListener;

    std::unique_ptr<AvCapture> camera;
    std::unique_ptr<AvCapture> microphone;
    std::unique_ptr<ScreenCapture> screen;
    std::unique_ptr<AvCapture> screenSound;
    std::unique_ptr<TakeOutput> mainOutput;
    std::unique_ptr<TakeOutput> screenOutput;
    bool pushCamera = false;
    bool pushMicrophone = false;
    std::unique_ptr<SoundResampler> pushResampler;
    EncoderSupport allowed{true, true, true, true, true, true, true};

    // Guards everything below it.
    mutable std::mutex mutex;
    Take take;
    bool running = false;
    bool paused = false;
    std::int64_t startMs = 0;
    std::int64_t pausedMs = 0;
    std::int64_t pauseBeganMs = 0;
    std::int64_t micSamples = 0;
    SampleClock clock;
    std::array<float, kLevelSamples> levelRing{};
    std::size_t levelNext = 0;
    std::unique_ptr<PictureFitter> cameraFitter;
    std::unique_ptr<PictureFitter> screenFitter;
    std::shared_ptr<const AvPicture> cameraPicture;
    std::shared_ptr<const AvPicture> screenPicture;
    std::int64_t lastCameraMs = 0;
    bool cameraStallReported = false;
    bool cameraResizeReported = false;
    bool thumbTaken = false;
    bool sourcesOpen = false;
    bool microphoneWaits = false;
    int cameraWidth = 0;
    int cameraHeight = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    double screenRate = 30;
    double cameraRate = 30;

    std::atomic<bool> storageFailed = false;
    std::atomic<std::int64_t> mainPieces = 0;
    std::atomic<std::int64_t> screenPieces = 0;
    std::atomic<std::int64_t> piecesStored = 0;
    std::atomic<std::int64_t> picturesRepeated = 0;
    std::atomic<std::int64_t> mainBytes = 0;

    std::atomic<bool> tickerStopping = false;
    std::thread ticker;

    void report(std::string_view message, bool endTake) const
    {
        if (problemHandler) {
            problemHandler(RecorderProblem{std::string(message), endTake});
        }
    }

    std::int64_t takeMsLocked(std::int64_t now) const { return now - startMs - pausedMs; }

    TakeOutput::PieceSink pieceSink(std::string fileId, std::atomic<std::int64_t>& next, bool main)
    {
        return [this, fileId = std::move(fileId), &next, main](std::string bytes) {
            const std::int64_t n = next++;
            if (main) {
                mainBytes += static_cast<std::int64_t>(bytes.size());
            }
            storage.post([this, fileId, n, bytes = std::move(bytes)](StudioDatabase& database) {
                // After a failed piece none is stored, so the joined file has no hole.
                if (storageFailed) {
                    return;
                }
                const auto stored = database.putPiece(fileId, n, bytes);
                if (stored) {
                    ++piecesStored;
                    return;
                }
                storageFailed = true;
                report(stored.error(), true);
            });
        };
    }

    void onCameraPicture(const AVFrame& frame)
    {
        const std::int64_t now = steadyMs();
        std::unique_lock lock(mutex);
        if (!cameraFitter) {
            return;
        }
        const bool resized = frame.width != cameraWidth || frame.height != cameraHeight;
        const bool reportResize = resized && !cameraResizeReported;
        cameraResizeReported = cameraResizeReported || resized;
        FramePtr fitted = cameraFitter->fit(frame);
        if (!fitted) {
            return;
        }
        FramePtr forEncoder = referenceOf(fitted.get());
        cameraPicture = std::make_shared<const AvPicture>(std::move(fitted));
        lastCameraMs = now;
        cameraStallReported = false;
        if (running && !paused && forEncoder) {
            mainOutput->pushPicture(std::move(forEncoder), takeMsLocked(now));
        }
        lock.unlock();
        if (reportResize) {
            report(recordermessages::cameraResized, false);
        }
    }

    void onScreenPicture(const AVFrame& frame)
    {
        const std::int64_t now = steadyMs();
        const std::lock_guard lock(mutex);
        if (!screenFitter) {
            return;
        }
        FramePtr fitted = screenFitter->fit(frame);
        if (!fitted) {
            return;
        }
        FramePtr forEncoder = referenceOf(fitted.get());
        screenPicture = std::make_shared<const AvPicture>(std::move(fitted));
        if (running && !paused && screenOutput && forEncoder) {
            screenOutput->pushPicture(std::move(forEncoder), takeMsLocked(now));
        }
    }

    void onMicrophone(const float* samples, int count)
    {
        std::int64_t first = 0;
        {
            const std::lock_guard lock(mutex);
            first = micSamples;
            micSamples += count;
            for (int i = 0; i < count; ++i) {
                levelRing[levelNext] = samples[i];
                levelNext = (levelNext + 1) % levelRing.size();
            }
            if (running && paused) {
                clock.paused += count;
            } else if (running) {
                mainOutput->pushSound(samples, count);
            }
        }
        if (soundListener) {
            soundListener(samples, count, first);
        }
    }

    void onScreenSound(const float* samples, int count)
    {
        const std::lock_guard lock(mutex);
        if (running && !paused && screenOutput) {
            screenOutput->pushSound(samples, count);
        }
    }

    // The take's still, once, from the screen when it is recorded, else from the camera.
    void takeThumbnail(std::int64_t now)
    {
        std::shared_ptr<const AvPicture> picture;
        {
            const std::lock_guard lock(mutex);
            if (thumbTaken || !running || now - startMs < kThumbnailAfterMs) {
                return;
            }
            picture = screenFitter ? screenPicture : cameraPicture;
            if (!picture) {
                return;
            }
            thumbTaken = true;
        }
        auto thumb = thumbnailOf(*picture->frame());
        Take take;
        {
            const std::lock_guard lock(mutex);
            if (!running || !thumb) {
                return;
            }
            this->take.thumb = std::move(thumb);
            take = this->take;
            take.size = mainBytes;
        }
        storage.post(
            [take = std::move(take)](StudioDatabase& database) { (void)database.putTake(take); });
    }

    // Stands the last picture in for a camera that stopped, at the camera's rate, and takes
    // the still.
    void runTicker(bool camera)
    {
        const auto interval = std::chrono::microseconds(
            camera ? static_cast<std::int64_t>(1'000'000 / std::max(cameraRate, 1.0)) : 50'000);
        while (!tickerStopping) {
            std::this_thread::sleep_for(interval);
            const std::int64_t now = steadyMs();
            takeThumbnail(now);
            std::unique_lock lock(mutex);
            if (!camera || !running || !cameraPicture || now - lastCameraMs < kCameraStallMs) {
                continue;
            }
            const bool reportStall = !cameraStallReported;
            cameraStallReported = true;
            if (!paused) {
                if (FramePtr again = referenceOf(cameraPicture->frame())) {
                    mainOutput->pushPicture(std::move(again), takeMsLocked(now));
                    ++picturesRepeated;
                }
            }
            lock.unlock();
            if (reportStall) {
                report(recordermessages::cameraStopped, false);
            }
        }
    }

    void startMicrophone()
    {
        microphoneWaits = false;
        microphone->start(
            [](const AVFrame&) {}, [this](const float* s, int n) { onMicrophone(s, n); },
            [this](const std::string&) { report(recordermessages::microphoneFailed, false); });
    }

    void closeSources()
    {
        for (auto* capture : {&camera, &microphone, &screenSound}) {
            if (*capture) {
                (*capture)->stop();
                capture->reset();
            }
        }
        if (screen) {
            screen->stop();
            screen.reset();
        }
    }
};

TakeRecorder::TakeRecorder(StudioStorage& storage)
    : m_impl(std::make_unique<Impl>(storage))
{}

TakeRecorder::~TakeRecorder()
{
    Impl& d = *m_impl;
    bool wasRunning = false;
    {
        const std::lock_guard lock(d.mutex);
        wasRunning = d.running;
        d.running = false;
    }
    close();
    // A take never stopped keeps its pieces, stored before the storage may outlive this, and
    // stays "recording" for recovery.
    if (wasRunning) {
        d.mainOutput->finish();
        if (d.screenOutput) {
            d.screenOutput->finish();
        }
        d.storage.submit([](StudioDatabase&) { return true; }).get();
    }
    m_impl->mainOutput.reset();
    m_impl->screenOutput.reset();
}

void TakeRecorder::setProblemHandler(std::function<void(const RecorderProblem&)> handler)
{
    m_impl->problemHandler = std::move(handler);
}

void TakeRecorder::setSoundListener(
    std::function<void(const float*, int, std::int64_t first)> listener)
{
    m_impl->soundListener = std::move(listener);
}

void TakeRecorder::limitEncoders(const EncoderSupport& allowed)
{
    m_impl->allowed = allowed;
}

std::optional<std::string> recorderMediaType(bool camera, bool screen)
{
    const EncoderSupport support = encoderSupport();
    if (screen) {
        return chooseMediaType(MediaList::screen, support);
    }
    return chooseMediaType(camera ? MediaList::camera : MediaList::soundOnly, support);
}

Result<std::monostate> TakeRecorder::open(const RecorderSources& sources)
{
    using Opened = Result<std::monostate>;
    Impl& d = *m_impl;
    if (recording()) {
        return Opened::failure("A take is already recording.");
    }
    close();
    d.pushCamera = false;
    const auto cameraInput = cameraSource(sources.camera);
    if (!cameraInput) {
        return Opened::failure(cameraInput.error());
    }
    d.pushCamera = sources.camera == "push:";
    d.pushMicrophone = sources.microphone == "push:";
    d.pushResampler.reset();
    if (cameraInput.value()) {
        auto opened = AvCapture::open(*cameraInput.value());
        if (!opened) {
            return Opened::failure(std::string(recordermessages::cameraFailed) + " " +
                                   opened.error());
        }
        d.camera = std::move(opened).value();
    }
    const auto microphoneInput = d.pushMicrophone ? Result<CaptureInput>(CaptureInput{})
                                                  : microphoneSource(sources.microphone);
    if (!microphoneInput) {
        return Opened::failure(microphoneInput.error());
    }
    if (!d.pushMicrophone) {
        auto opened = AvCapture::open(microphoneInput.value());
        if (!opened) {
            return Opened::failure(std::string(recordermessages::microphoneFailed) + " " +
                                   opened.error());
        }
        d.microphone = std::move(opened).value();
    }
    const auto screenInput = screenSource(sources.screen);
    if (!screenInput) {
        return Opened::failure(screenInput.error());
    }
    if (screenInput.value()) {
        auto opened = openScreenCapture(*screenInput.value());
        if (!opened) {
            return Opened::failure(std::string(recordermessages::screenFailed) + " " +
                                   opened.error());
        }
        d.screen = std::move(opened).value();
        if (sources.screenSound) {
            // Where the system offers no monitor the screen is recorded without its sound.
            if (auto sound = AvCapture::open(screenSoundSource())) {
                d.screenSound = std::move(sound).value();
            }
        }
    }

    const bool hasCamera = d.camera || d.pushCamera;
    {
        const std::lock_guard lock(d.mutex);
        // Encoders want even sizes.
        d.cameraWidth = (d.camera ? d.camera->width() : sources.pushWidth) & ~1;
        d.cameraHeight = (d.camera ? d.camera->height() : sources.pushHeight) & ~1;
        d.cameraRate = d.camera ? std::min(d.camera->frameRate(), 30.0) : 30.0;
        d.screenWidth = d.screen ? d.screen->width() & ~1 : 0;
        d.screenHeight = d.screen ? d.screen->height() & ~1 : 0;
        d.screenRate = d.screen ? std::min(d.screen->frameRate(), 30.0) : 30.0;
        d.cameraFitter =
            hasCamera ? std::make_unique<PictureFitter>(d.cameraWidth, d.cameraHeight) : nullptr;
        d.screenFitter =
            d.screen ? std::make_unique<PictureFitter>(d.screenWidth, d.screenHeight) : nullptr;
        d.lastCameraMs = steadyMs();
        d.sourcesOpen = true;
    }
    const auto noPicture = [](const AVFrame&) {};
    const auto noSound = [](const float*, int) {};
    // A sound file stands in for a reading during the take, so it plays from the take's start.
    d.microphoneWaits = !d.pushMicrophone && microphoneInput.value().silenceAfterEnd;
    if (!d.microphoneWaits && !d.pushMicrophone) {
        d.startMicrophone();
    }
    if (d.camera) {
        // A camera that ends is one that stopped: the ticker stands its last picture in.
        d.camera->start([&d](const AVFrame& frame) { d.onCameraPicture(frame); }, noSound,
                        [](const std::string&) {});
    }
    if (d.screen) {
        d.screen->start(
            [&d](const AVFrame& frame) { d.onScreenPicture(frame); },
            [&d](const std::string&) { d.report(recordermessages::screenStopped, true); });
    }
    if (d.screenSound) {
        d.screenSound->start(
            noPicture, [&d](const float* s, int n) { d.onScreenSound(s, n); },
            [](const std::string&) {});
    }
    d.tickerStopping = false;
    d.ticker = std::thread([&d, hasCamera] { d.runTicker(hasCamera); });
    return {std::monostate{}};
}

void TakeRecorder::close()
{
    Impl& d = *m_impl;
    if (recording()) {
        return;
    }
    d.tickerStopping = true;
    if (d.ticker.joinable()) {
        d.ticker.join();
    }
    d.closeSources();
    const std::lock_guard lock(d.mutex);
    d.cameraFitter.reset();
    d.screenFitter.reset();
    d.cameraPicture.reset();
    d.screenPicture.reset();
    d.sourcesOpen = false;
}

Result<Take> TakeRecorder::start(Take take, const RecorderSources& sources)
{
    if (auto opened = open(sources); !opened) {
        return Result<Take>::failure(opened.error());
    }
    return start(std::move(take));
}

Result<Take> TakeRecorder::start(Take take)
{
    using R = Result<Take>;
    Impl& d = *m_impl;
    if (recording()) {
        return R::failure("A take is already recording.");
    }
    if (!d.sourcesOpen) {
        return R::failure("Nothing is open to record.");
    }
    // Whatever an earlier start or take left queued is done before the flags are reset.
    d.storage.submit([](StudioDatabase&) { return true; }).get();
    d.storageFailed = false;
    d.mainPieces = 0;
    d.screenPieces = 0;
    d.mainBytes = 0;
    d.picturesRepeated = 0;

    const bool hasCamera = d.camera || d.pushCamera;
    EncoderSupport support = encoderSupport();
    const EncoderSupport& allowed = d.allowed;
    support = {support.mp4 && allowed.mp4,   support.webm && allowed.webm,
               support.h264 && allowed.h264, support.aac && allowed.aac,
               support.vp9 && allowed.vp9,   support.vp8 && allowed.vp8,
               support.opus && allowed.opus};
    const auto mainType =
        chooseMediaType(hasCamera ? MediaList::camera : MediaList::soundOnly, support);
    if (!mainType) {
        return R::failure(std::string(recordermessages::noMediaType));
    }
    OutputSettings mainSettings;
    mainSettings.format = *mediaFormatOf(*mainType);
    if (hasCamera) {
        mainSettings.width = d.cameraWidth;
        mainSettings.height = d.cameraHeight;
        mainSettings.frameRate = d.cameraRate;
    }
    auto mainOutput = TakeOutput::open(mainSettings, d.pieceSink(take.id, d.mainPieces, true));
    if (!mainOutput) {
        return R::failure(mainOutput.error());
    }
    std::unique_ptr<TakeOutput> screenOutput;
    OutputSettings screenSettings;
    if (d.screen) {
        const auto screenType = chooseMediaType(MediaList::screen, support);
        if (!screenType) {
            d.storageFailed = true; // the outputs closing now must store nothing
            return R::failure(std::string(recordermessages::noMediaType));
        }
        screenSettings.format = *mediaFormatOf(*screenType);
        if (!d.screenSound) {
            screenSettings.format.audio.clear();
        }
        screenSettings.width = d.screenWidth;
        screenSettings.height = d.screenHeight;
        screenSettings.frameRate = d.screenRate;
        screenSettings.videoBitRate = 8'000'000;
        auto opened = TakeOutput::open(screenSettings,
                                       d.pieceSink(screenFileId(take.id), d.screenPieces, false));
        if (!opened) {
            d.storageFailed = true; // the outputs closing now must store nothing
            return R::failure(opened.error());
        }
        screenOutput = std::move(opened).value();
    }

    take.duration = 0;
    take.mime = mainOutput.value()->writtenType();
    take.width = hasCamera ? mainSettings.width : d.screen ? screenSettings.width : 1280;
    take.height = hasCamera ? mainSettings.height : d.screen ? screenSettings.height : 720;
    take.size = 0;
    take.status = Take::kRecording;
    take.timeline = TakeTimeline{};
    take.screen.reset();
    take.camera.reset();
    if (screenOutput) {
        take.screen = TakeScreen{screenOutput->writtenType(), screenSettings.width,
                                 screenSettings.height, 0, d.screenSound != nullptr};
        take.camera = hasCamera;
    }
    const auto stored =
        d.storage.submit([take](StudioDatabase& database) { return database.putTake(take); }).get();
    if (!stored) {
        d.storageFailed = true; // the outputs closing now must store nothing
        return R::failure(stored.error());
    }

    {
        const std::lock_guard lock(d.mutex);
        d.take = take;
        d.mainOutput = std::move(mainOutput).value();
        d.screenOutput = std::move(screenOutput);
        d.cameraResizeReported = false;
        d.cameraStallReported = false;
        d.thumbTaken = false;
        d.running = true;
        d.paused = false;
        d.startMs = steadyMs();
        d.lastCameraMs = d.startMs;
        d.pausedMs = 0;
        d.clock = SampleClock{AvCapture::kSampleRate, d.micSamples, 0};
    }
    if (d.microphoneWaits) {
        d.startMicrophone();
    }
    return {std::move(take)};
}

void TakeRecorder::pause()
{
    const std::lock_guard lock(m_impl->mutex);
    if (m_impl->running && !m_impl->paused) {
        m_impl->paused = true;
        m_impl->pauseBeganMs = steadyMs();
    }
}

void TakeRecorder::resume()
{
    const std::lock_guard lock(m_impl->mutex);
    if (m_impl->running && m_impl->paused) {
        m_impl->paused = false;
        m_impl->pausedMs += steadyMs() - m_impl->pauseBeganMs;
    }
}

bool TakeRecorder::recording() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->running;
}

void TakeRecorder::saveTimeline(const TakeTimeline& timeline)
{
    Take take;
    {
        const std::lock_guard lock(m_impl->mutex);
        if (!m_impl->running) {
            return;
        }
        m_impl->take.timeline = timeline;
        m_impl->take.duration = timeline.duration;
        m_impl->take.size = m_impl->mainBytes;
        take = m_impl->take;
    }
    m_impl->storage.post(
        [take = std::move(take)](StudioDatabase& database) { (void)database.putTake(take); });
}

Result<Take> TakeRecorder::stop(const TakeTimeline& timeline)
{
    using R = Result<Take>;
    Impl& d = *m_impl;
    std::int64_t takeMs = 0;
    {
        const std::lock_guard lock(d.mutex);
        if (!d.running) {
            return R::failure("No take is recording.");
        }
        const std::int64_t now = steadyMs();
        if (d.paused) {
            d.pausedMs += now - d.pauseBeganMs;
            d.paused = false;
        }
        takeMs = d.takeMsLocked(now);
        d.running = false;
    }
    // The sources stay open for the next take; nothing reaches the outputs any more.
    d.mainOutput->finish();
    if (d.screenOutput) {
        d.screenOutput->finish();
    }
    Take take;
    {
        const std::lock_guard lock(d.mutex);
        take = d.take;
    }
    take.timeline = timeline;
    take.duration = timeline.duration > 0 ? timeline.duration : static_cast<double>(takeMs) / 1000;
    take.status = Take::kReady;
    // Pieces were posted before this, so the storage thread joins them after the last.
    auto finished =
        d.storage
            .submit([take](StudioDatabase& database) mutable -> Result<Take> {
                auto main = database.assembleFile(take.id, take.mime);
                if (!main) {
                    return Result<Take>::failure(main.error());
                }
                take.size = main.value().size;
                // The screen's sound may be mixed in later; the levels are the
                // microphone's as written, step for step.
                if (const int fd = take.screen ? database.openFile(main.value()) : -1; fd >= 0) {
                    const auto levels = measureLevels("/proc/self/fd/" + std::to_string(fd),
                                                      take.timeline.levelStep);
                    if (levels && !levels.value().empty()) {
                        take.timeline.rms = levels.value();
                    }
                    ::close(fd);
                }
                if (take.screen) {
                    auto screen = database.assembleFile(screenFileId(take.id), take.screen->mime);
                    if (!screen) {
                        return Result<Take>::failure(screen.error());
                    }
                    take.screen->size = screen.value().size;
                }
                if (auto stored = database.putTake(take); !stored) {
                    return Result<Take>::failure(stored.error());
                }
                return take;
            })
            .get();
    if (!finished) {
        return R::failure(std::string(studiomessages::noSpace));
    }
    return finished;
}

void TakeRecorder::pushCameraFrame(const CameraFrame& frame)
{
    if (!m_impl->pushCamera) {
        return;
    }
    static constexpr std::array formats = {AV_PIX_FMT_RGBA, AV_PIX_FMT_BGRA, AV_PIX_FMT_NV12,
                                           AV_PIX_FMT_YUV420P};
    FramePtr in(av_frame_alloc());
    in->width = frame.width;
    in->height = frame.height;
    in->format = formats.at(static_cast<std::size_t>(frame.format));
    for (int i = 0; i < 3; ++i) {
        // Only read: the picture is scaled into a frame of the recorder's own.
        in->data[i] = const_cast<std::uint8_t*>(frame.planes.at(i)); // NOLINT(*-const-cast)
        in->linesize[i] = frame.strides.at(i);
    }
    m_impl->onCameraPicture(*in);
}

void TakeRecorder::pushMicrophone(const float* samples, int count, int rate)
{
    Impl& d = *m_impl;
    if (!d.pushMicrophone || count <= 0 || rate <= 0) {
        return;
    }
    if (rate == AvCapture::kSampleRate) {
        d.onMicrophone(samples, count);
        return;
    }
    if (!d.pushResampler || d.pushResampler->inputRate() != rate) {
        d.pushResampler = std::make_unique<SoundResampler>(rate, AvCapture::kSampleRate);
    }
    const std::vector<float>& converted = d.pushResampler->convert(samples, count);
    if (!converted.empty()) {
        d.onMicrophone(converted.data(), static_cast<int>(converted.size()));
    }
}

std::shared_ptr<const RecorderPicture> TakeRecorder::latestCameraPicture() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->cameraPicture;
}

std::shared_ptr<const RecorderPicture> TakeRecorder::latestScreenPicture() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->screenPicture;
}

double TakeRecorder::microphoneLevel() const
{
    const std::lock_guard lock(m_impl->mutex);
    double sum = 0;
    for (const float sample : m_impl->levelRing) {
        sum += static_cast<double>(sample) * sample;
    }
    return std::sqrt(sum / kLevelSamples);
}

SampleClock TakeRecorder::sampleClock() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->clock;
}

RecorderCounters TakeRecorder::counters() const
{
    RecorderCounters counters;
    const std::lock_guard lock(m_impl->mutex);
    if (m_impl->mainOutput) {
        counters.picturesEncoded = m_impl->mainOutput->picturesEncoded();
        counters.picturesDropped = m_impl->mainOutput->picturesDropped();
    }
    if (m_impl->screenOutput) {
        counters.screenPicturesDropped = m_impl->screenOutput->picturesDropped();
    }
    counters.picturesRepeated = m_impl->picturesRepeated;
    counters.piecesStored = m_impl->piecesStored;
    return counters;
}

} // namespace tellwave
