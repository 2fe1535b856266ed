/*
 * Exports the edit frame by frame into a video file. A decoding thread (FrameDecoding, run by
 * DecoderThread) reads each scheduled frame's camera, screen, angle and video-overlay pictures and
 * pushes them into a FrameQueue that holds at most kFramesAhead frames. The caller's thread pops
 * them in order, turns each into a FrameDescription with describe, and then takes one of two
 * paths. It draws the whole frame on an RGB32 canvas, or, when the main picture is 4:2:0 at the
 * frame's size, copies its planes into the encoder's picture and composes only what lies over it.
 * exportVideo sets up the bit rate, the optional mix sound track and the writer, reports progress,
 * and cancels the writer on every cancellation or failure.
 */
#include "studio/videoexport.h"

#include "media/framereader.h"
#include "media/mixsoundtrack.h"
#include "media/videowriter.h"
#include "studio/exportschedule.h"
#include "studio/framedrawing.h"
#include "studio/framerules.h"
#include "studio/planarcomposer.h"
#include "studio/studiorules.h"

#include <QImage>
#include <QPainter>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace tellwave {

namespace {

// Frames decoded ahead of the one being drawn: enough to smooth out a slow decode, few enough
// that memory does not follow the edit's length.
constexpr std::size_t kFramesAhead = 2;
// Progress is reported when d is a multiple of this, so frames 0, 10, 20 and so on.
constexpr int kProgressEvery = 10;

/// The recordings' pictures one frame shows.
struct FramePictures {
    // Each is empty when the frame shows no clip, the clip has no reader for it, or the reader
    // gave no picture.
    std::optional<VideoFrame> camera;
    std::optional<VideoFrame> screen;
    std::optional<VideoFrame> angle;
    /// By overlay index, for the video overlays in force.
    std::map<std::size_t, VideoFrame> overlays;
};

/// Frames passed from the decoding thread to the drawing one, a few at a time.
class FrameQueue {
public:
    /// False once the drawing side has stopped.
    bool push(FramePictures pictures)
    {
        std::unique_lock lock(m_mutex);
        // With two frames waiting, the decoder blocks here until pop takes one; stop also wakes
        // it.
        m_wake.wait(lock, [&] { return m_queue.size() < kFramesAhead || m_stopped; });
        if (m_stopped) {
            return false;
        }
        m_queue.push_back(std::move(pictures));
        // One condition variable serves both sides, so this wakes a pop waiting on an empty queue.
        m_wake.notify_all();
        return true;
    }
    std::optional<FramePictures> pop()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return !m_queue.empty() || m_ended || m_stopped; });
        // Reached empty only after end or stop; frames queued before end are still handed out
        // first.
        if (m_queue.empty()) {
            return std::nullopt;
        }
        FramePictures pictures = std::move(m_queue.front());
        m_queue.pop_front();
        // Wakes a push that was waiting on a full queue.
        m_wake.notify_all();
        return pictures;
    }
    void end()
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_wake.notify_all();
    }
    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        // Clearing frees the waiting frames, and every later push returns false.
        m_queue.clear();
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<FramePictures> m_queue;
    bool m_ended = false;
    bool m_stopped = false;
};

// Gives the file recorded for the id, or nullopt when the id has none.
std::optional<std::filesystem::path>
fileOf(const std::map<std::string, std::filesystem::path>& files, const std::string& id)
{
    const auto found = files.find(id);
    return found != files.end() ? std::optional(found->second) : std::nullopt;
}

/// Reads every recording straight through, one clip's readers open at a time.
class FrameDecoding {
public:
    FrameDecoding(const ExportInputs& inputs, const ExportSchedule& schedule, FrameSize size)
        : m_inputs(inputs)
        , m_schedule(schedule)
        , m_size(size)
    {}

    // Overlay readers are indexed by position in the schedule, while pictures.overlays is keyed by
    // the overlay's index in the edit. A reader opens at firstFrame and is dropped after endFrame
    // - 1. For example, with firstFrame 30 and endFrame 90, frames 30 to 89 are read.
    void run(FrameQueue& queue)
    {
        std::vector<std::optional<FrameReader>> overlays(m_schedule.videoOverlays.size());
        for (std::size_t d = 0; d < m_schedule.frames.size(); ++d) {
            const ScheduledFrame& frame = m_schedule.frames[d];
            FramePictures pictures;
            if (frame.clip != ScheduledFrame::kNoClip) {
                // Any change of clip index reopens every reader, so only one clip's readers are
                // open at once; the start value kNoClip makes the first clip frame open them.
                if (frame.clip != m_clip) {
                    openClip(frame.clip);
                }
                pictures.camera = m_camera ? m_camera->next() : std::nullopt;
                pictures.screen = m_screen ? m_screen->next() : std::nullopt;
                // Angle readers advance only on frames that show an angle.
                if (frame.angle) {
                    pictures.angle = nextAngle(frame);
                }
            }
            for (std::size_t k = 0; k < overlays.size(); ++k) {
                const OverlaySchedule& lists = m_schedule.videoOverlays[k];
                if (d < lists.firstFrame || d >= lists.endFrame) {
                    continue;
                }
                if (d == lists.firstFrame) {
                    const Overlay& overlay = m_inputs.edit.overlays[lists.overlay];
                    // Without a file the reader stays empty and the overlay contributes no
                    // pictures.
                    if (const auto file = fileOf(m_inputs.overlayFiles, overlay.id)) {
                        overlays[k] =
                            FrameReader::open(*file, lists.times, m_size.width, m_size.height,
                                              FramePixels::Yuv420, FrameFit::Cover);
                    }
                }
                if (overlays[k]) {
                    if (auto picture = overlays[k]->next()) {
                        pictures.overlays.emplace(lists.overlay, std::move(*picture));
                    }
                }
                if (d + 1 == lists.endFrame) {
                    overlays[k].reset();
                }
            }
            // False means the drawing side stopped, so the thread returns without calling end.
            if (!queue.push(std::move(pictures))) {
                return;
            }
        }
        // Lets a pop after the last frame return nullopt instead of waiting.
        queue.end();
    }

private:
    void openClip(std::uint32_t index)
    {
        // Old readers go first, so two clips' readers are never open together.
        m_camera.reset();
        m_screen.reset();
        m_angles.clear();
        m_clip = index;
        const PlanClip& clip = m_inputs.plan.clips[index];
        const ClipSchedule& lists = m_schedule.clips[index];
        const Take& take = *clip.take;
        // The camera is read unless the take says explicitly that it has none.
        if (take.camera.value_or(true)) {
            if (const auto file = fileOf(m_inputs.mainFiles, take.id)) {
                // Read to cover the frame: a camera cropped to a tall frame stays sharp.
                m_camera = FrameReader::open(*file, lists.takeTimes, m_size.width, m_size.height,
                                             FramePixels::Yuv420, FrameFit::Cover);
            }
        }
        if (take.screen) {
            if (const auto file = fileOf(m_inputs.screenFiles, take.id)) {
                // The screen is read at its recorded size, not fitted to the frame.
                m_screen = FrameReader::open(*file, lists.takeTimes, take.screen->width,
                                             take.screen->height, FramePixels::Yuv420);
            }
        }
        for (const auto& [angleId, times] : lists.angleTimes) {
            // Angles whose file is missing or fails to open are left out of m_angles.
            if (const auto file = fileOf(m_inputs.angleFiles, angleFileId(take.id, angleId))) {
                if (auto reader = FrameReader::open(*file, times, m_size.width, m_size.height,
                                                    FramePixels::Yuv420, FrameFit::Cover)) {
                    m_angles.emplace(angleId, std::move(*reader));
                }
            }
        }
    }

    // Gives nullopt when the frame's layout names no angle, or when no reader is open for that
    // angle.
    std::optional<VideoFrame> nextAngle(const ScheduledFrame& frame)
    {
        const PlanClip& clip = m_inputs.plan.clips[frame.clip];
        const std::string& layout = m_schedule.clips[frame.clip].layouts[frame.layout];
        const Angle* angle = angleOfLayout(*clip.take, layout);
        if (angle == nullptr) {
            return std::nullopt;
        }
        const auto reader = m_angles.find(angle->id);
        return reader != m_angles.end() ? reader->second.next() : std::nullopt;
    }

    const ExportInputs& m_inputs;
    const ExportSchedule& m_schedule;
    FrameSize m_size;
    std::uint32_t m_clip = ScheduledFrame::kNoClip;
    std::optional<FrameReader> m_camera;
    std::optional<FrameReader> m_screen;
    std::map<std::string, FrameReader> m_angles;
};

/// The decoding thread, stopped and joined however the export ends.
class DecoderThread {
public:
    // The thread starts here and captures references to queue and decoding. In exportVideo both
    // are declared before the DecoderThread, so they outlive it.
    DecoderThread(FrameQueue& queue, FrameDecoding& decoding)
        : m_queue(queue)
        , m_thread([&queue, &decoding] { decoding.run(queue); })
    {}
    ~DecoderThread()
    {
        // Stop comes before join: a decoder blocked in push on a full queue would otherwise never
        // return, and join would hang.
        m_queue.stop();
        m_thread.join();
    }
    DecoderThread(const DecoderThread&) = delete;
    DecoderThread& operator=(const DecoderThread&) = delete;
    DecoderThread(DecoderThread&&) = delete;
    DecoderThread& operator=(DecoderThread&&) = delete;

private:
    FrameQueue& m_queue;
    std::thread m_thread;
};

/// Decoded pictures as QImages, converted from 4:2:0 only when a frame draws them as such; one
/// buffer per use, kept from frame to frame.
class FrameImages {
public:
    // Slots are Main 0 and Bubble 1, and overlay i uses slot 2 + i.
    enum Use : std::size_t { Main, Bubble, FirstOverlay };

    // The returned reference stays valid only until the next call that resizes m_images.
    const QImage& of(const VideoFrame* frame, std::size_t use)
    {
        if (m_images.size() <= use) {
            m_images.resize(use + 1);
            m_owned.resize(use + 1, false);
        }
        QImage& image = m_images[use];
        // A missing frame, or one without data, gives a null QImage.
        if (frame == nullptr || frame->data() == nullptr) {
            image = QImage();
            m_owned[use] = false;
        } else if (!frame->planar) {
            // Decoded pictures are opaque: as RGB32 they are copied rather than blended.
            image = QImage(frame->data(), frame->width, frame->height, frame->stride,
                           QImage::Format_RGB32);
            m_owned[use] = false;
        } else {
            // A QImage over a reader's buffer is never written into: it gets one of its own.
            if (!m_owned[use] || image.width() != frame->width || image.height() != frame->height) {
                image = QImage(frame->width, frame->height, QImage::Format_RGB32);
                m_owned[use] = true;
            }
            // A failed conversion leaves a null image for this slot.
            if (!planesToBgra(frame->planes(), image.bits(), int(image.bytesPerLine()))) {
                image = QImage();
                m_owned[use] = false;
            }
        }
        return image;
    }

private:
    std::vector<QImage> m_images;
    std::vector<bool> m_owned;
};

/// Image overlays decoded once for the whole export.
std::map<std::size_t, QImage> loadImageOverlays(const ExportInputs& inputs)
{
    std::map<std::size_t, QImage> images;
    // Every overlay whose kind is not "video" is loaded, keyed by its index in the edit; files
    // that are missing or unreadable are skipped.
    for (std::size_t i = 0; i < inputs.edit.overlays.size(); ++i) {
        const Overlay& overlay = inputs.edit.overlays[i];
        if (overlay.kind == "video") {
            continue;
        }
        if (const auto file = fileOf(inputs.overlayFiles, overlay.id)) {
            QImage image(QString::fromStdString(file->string()));
            if (!image.isNull()) {
                images.emplace(i, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
            }
        }
    }
    return images;
}

/// What frame `d` shows, its pictures taken from what was decoded for it. When its main
/// picture is a 4:2:0 one of the frame's size, `planarMain` is set to it and the description
/// has no main picture: it is drawn over that picture in place.
FrameDescription describe(const ExportInputs& inputs, const ExportSchedule& schedule, std::size_t d,
                          const FramePictures& pictures,
                          const std::map<std::size_t, QImage>& images, FrameSize size,
                          FrameImages& decoded, const VideoFrame*& planarMain)
{
    FrameDescription description;
    planarMain = nullptr;
    const ScheduledFrame& frame = schedule.frames[d];
    const Project& edit = inputs.edit;
    // Seconds into the edit; at a rate of 30, frame 90 is at 3.0 s.
    const double t = static_cast<double>(d) / kExportFrameRate;
    // A picture without data counts as absent.
    const auto frameOf = [](const std::optional<VideoFrame>& picture) {
        return picture && picture->data() != nullptr ? &*picture : nullptr;
    };
    if (frame.clip != ScheduledFrame::kNoClip) {
        const Take& take = *inputs.plan.clips[frame.clip].take;
        const std::string& layout = schedule.clips[frame.clip].layouts[frame.layout];
        const VideoFrame* camera = frameOf(pictures.camera);
        const VideoFrame* screen = frameOf(pictures.screen);
        const VideoFrame* angle = frameOf(pictures.angle);
        // chooseVisuals is told which pictures exist, so it can pick among those present.
        const FrameVisuals visuals = chooseVisuals(
            &take, edit, layout, {camera != nullptr, screen != nullptr, angle != nullptr});
        const auto pick = [&](VisualSource source) -> const VideoFrame* {
            switch (source) {
            case VisualSource::Camera:
                return camera;
            case VisualSource::Screen:
                return screen;
            case VisualSource::Angle:
                return angle;
            case VisualSource::None:
                break;
            }
            return nullptr;
        };
        const VideoFrame* main = pick(visuals.main);
        // Only an exact size match goes in place; any other main picture is converted and drawn on
        // the canvas, and description.main stays empty when planarMain is set.
        if (main != nullptr && main->planar && main->width == size.width &&
            main->height == size.height) {
            planarMain = main;
        } else {
            description.main = decoded.of(main, FrameImages::Main);
        }
        description.mainFit = visuals.mainFit;
        if (visuals.bubble) {
            description.bubble =
                FrameBubble{decoded.of(pick(visuals.bubble->visual), FrameImages::Bubble),
                            visuals.bubble->corner, visuals.bubble->size, visuals.bubble->shape};
        }
    }
    for (std::size_t i = 0; i < edit.overlays.size(); ++i) {
        const Overlay& overlay = edit.overlays[i];
        if (!overlayInForce(overlay, t)) {
            continue;
        }
        // Image overlays are looked up first; a video overlay appears only when the decoder
        // produced a picture for it on this frame.
        if (const auto image = images.find(i); image != images.end()) {
            description.overlays.push_back({image->second, overlay.layout});
        } else if (const auto video = pictures.overlays.find(i); video != pictures.overlays.end()) {
            description.overlays.push_back(
                {decoded.of(&video->second, FrameImages::FirstOverlay + i), overlay.layout});
        }
    }
    if (edit.captions.on) {
        // A caption is added only when captions are on and the plan has one at t.
        if (const Caption* caption = captionAt(inputs.plan, t)) {
            description.caption = caption->text;
            description.captionStyle = edit.captions.style;
        }
    }
    return description;
}

VideoWriter::Done drawWhole(VideoWriter& writer, QImage& canvas,
                            const FrameDescription& description, CaptionLayouts& captions)
{
    {
        // The painter is scoped so that painting ends before the canvas bits go to the writer.
        QPainter painter(&canvas);
        drawFrame(painter, canvas.width(), canvas.height(), description, captions);
    }
    return writer.addFrame(canvas.constBits(), static_cast<int>(canvas.bytesPerLine()));
}

// The main picture goes to the encoder as it was decoded; only what lies over it is drawn.
VideoWriter::Done drawOverPicture(VideoWriter& writer, PlanarComposer& composer,
                                  const VideoFrame& main, const FrameDescription& description,
                                  CaptionLayouts& captions)
{
    auto picture = writer.nextPicture();
    if (!picture) {
        // A failure to get the encoder's picture becomes the frame's failure.
        return VideoWriter::Done::failure(picture.error());
    }
    copyPlanes(main.planes(), picture.value());
    if (!composer.drawOver(picture.value(), description, captions)) {
        return VideoWriter::Done::failure("The export couldn’t draw a frame.");
    }
    return writer.addPicture();
}

bool anyScreen(const EditPlan& plan)
{
    // True when any clip's take has a screen recording, which raises the bit rate.
    return std::any_of(plan.clips.begin(), plan.clips.end(),
                       [](const PlanClip& clip) { return clip.take->screen.has_value(); });
}

} // namespace

std::int64_t videoBitRate(int quality, bool withScreen)
{
    // Examples: 1440 gives 16 Mb/s with or without a screen, 1080 gives 12 or 8, and anything
    // below 1080 gives 6 or 4.
    if (quality >= 1440) {
        return 16'000'000;
    }
    if (quality >= 1080) {
        return withScreen ? 12'000'000 : 8'000'000;
    }
    return withScreen ? 6'000'000 : 4'000'000;
}

Result<ExportedFile> exportVideo(const ExportInputs& inputs, int quality,
                                 const std::filesystem::path& folder, ExportControl& control,
                                 const VideoExportOptions& options)
{
    using R = Result<ExportedFile>;
    // Progress runs 0.01 at the start, 0.01 to 0.03 while measuring loudness, 0.03 to 0.95 over
    // the frames, and 1 at the end.
    const auto report = [&](double fraction) {
        if (control.progress) {
            control.progress(fraction);
        }
    };
    const FrameSize size = frameSize(inputs.edit.aspect, quality);
    VideoFileSettings settings;
    settings.width = size.width;
    settings.height = size.height;
    settings.bitRate = videoBitRate(quality, anyScreen(inputs.plan));
    // An empty list keeps the settings' default encoders.
    if (!options.videoEncoders.empty()) {
        settings.videoEncoders = options.videoEncoders;
    }
    report(0.01);
    if (control.cancelled) {
        return R::failure(kExportCancelled);
    }
    // The edit's own mix unless the caller brings a track: rendered as the pictures need it,
    // after a measuring pass when the loudness is evened out.
    std::optional<MixRenderer> mix;
    std::optional<MixSoundTrack> mixTrack;
    VideoSoundTrack* sound = options.sound;
    if (sound == nullptr && options.mixSound) {
        mix.emplace(inputs.edit, inputs.plan, inputs.mixFiles());
        // The measuring callback returns false once cancelled, which ends the measuring pass and
        // the export.
        if (mix->normalises() && !mix->measureLoudness([&](double fraction) {
                report(0.01 + 0.02 * fraction);
                return !control.cancelled;
            })) {
            return R::failure(kExportCancelled);
        }
        // mix and mixTrack are declared before the writer, so they outlive it.
        sound = &mixTrack.emplace(*mix);
    }
    if (control.cancelled) {
        return R::failure(kExportCancelled);
    }
    auto opened = VideoWriter::open(folder, exportBaseName(inputs.edit.title, "Tellwave video"),
                                    settings, sound);
    if (!opened) {
        return R::failure(opened.error());
    }
    VideoWriter& writer = *opened.value();

    // The schedule and images are declared before the decoder thread, which reads them until its
    // destructor joins it.
    const ExportSchedule schedule = scheduleExport(inputs.plan, inputs.edit);
    const std::map<std::size_t, QImage> images = loadImageOverlays(inputs);
    FrameQueue queue;
    FrameDecoding decoding(inputs, schedule, size);
    // On every return below, this destructor stops and joins the thread before queue, decoding and
    // schedule are destroyed.
    const DecoderThread decoder(queue, decoding);

    // Opaque like the file: pictures of the frame's size are copied onto it, not blended.
    QImage canvas(size.width, size.height, QImage::Format_RGB32);
    CaptionLayouts captions;
    FrameImages decoded;
    PlanarComposer composer;
    const std::size_t count = schedule.frames.size();
    for (std::size_t d = 0; d < count; ++d) {
        if (control.cancelled) {
            writer.cancel();
            return R::failure(kExportCancelled);
        }
        const auto pictures = queue.pop();
        // No pictures before the last frame means the decoder ended early.
        if (!pictures) {
            writer.cancel();
            return R::failure("The export didn’t finish.");
        }
        const VideoFrame* planarMain = nullptr;
        const FrameDescription description =
            describe(inputs, schedule, d, *pictures, images, size, decoded, planarMain);
        if (auto added = planarMain != nullptr
                             ? drawOverPicture(writer, composer, *planarMain, description, captions)
                             : drawWhole(writer, canvas, description, captions);
            !added) {
            writer.cancel();
            return R::failure(added.error());
        }
        if (d % kProgressEvery == 0) {
            // For example, frame 500 of 1000 reports 0.03 + 0.46 = 0.49.
            report(0.03 + 0.92 * static_cast<double>(d) / static_cast<double>(count));
        }
    }
    // A cancel that arrives after the last frame still leaves no file.
    if (control.cancelled) {
        writer.cancel();
        return R::failure(kExportCancelled);
    }
    auto finished = writer.finish();
    if (!finished) {
        return R::failure(finished.error());
    }
    std::error_code ignored;
    // On error, file_size returns uintmax_t(-1), which the cast below turns into -1.
    const auto bytes = std::filesystem::file_size(finished.value(), ignored);
    report(1);
    return ExportedFile{finished.value(), writer.fileName(), writer.mimeType(),
                        static_cast<std::int64_t>(bytes)};
}

} // namespace tellwave
