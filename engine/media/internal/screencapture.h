#pragma once

#include "media/internal/avcapture.h"
#include "util/result.h"

#include <memory>

namespace tellwave::media {

/// The screen's pictures on a thread of their own: x11grab through libavformat, or a GStreamer
/// pipeline (PipeWire's stream from the desktop portal on Wayland).
class ScreenCapture {
public:
    ScreenCapture() = default;
    virtual ~ScreenCapture() = default;
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;
    ScreenCapture(ScreenCapture&&) = delete;
    ScreenCapture& operator=(ScreenCapture&&) = delete;

    virtual void start(AvCapture::PictureSink picture, AvCapture::EndSink end) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual int width() const = 0;
    [[nodiscard]] virtual int height() const = 0;
    [[nodiscard]] virtual double frameRate() const = 0;
};

/// Opens the input on the calling thread, so that a failure is known at once.
[[nodiscard]] Result<std::unique_ptr<ScreenCapture>> openScreenCapture(const CaptureInput& input);

} // namespace tellwave::media
