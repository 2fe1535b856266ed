#include "media/internal/screencapture.h"

#include "media/internal/gstcapture.h"

#include <utility>

namespace tellwave::media {

namespace {

/// x11grab through libavformat.
class AvScreenCapture final : public ScreenCapture {
public:
    explicit AvScreenCapture(std::unique_ptr<AvCapture> capture)
        : m_capture(std::move(capture))
    {}

    void start(AvCapture::PictureSink picture, AvCapture::EndSink end) override
    {
        m_capture->start(
            std::move(picture), [](const float*, int) {}, std::move(end));
    }
    void stop() override { m_capture->stop(); }
    [[nodiscard]] int width() const override { return m_capture->width(); }
    [[nodiscard]] int height() const override { return m_capture->height(); }
    [[nodiscard]] double frameRate() const override { return m_capture->frameRate(); }

private:
    std::unique_ptr<AvCapture> m_capture;
};

} // namespace

Result<std::unique_ptr<ScreenCapture>> openScreenCapture(const CaptureInput& input)
{
    using R = Result<std::unique_ptr<ScreenCapture>>;
    if (input.format == "gst") {
        return openGstCapture(input.url);
    }
    auto opened = AvCapture::open(input);
    if (!opened) {
        return R::failure(opened.error());
    }
    return {std::unique_ptr<ScreenCapture>(
        std::make_unique<AvScreenCapture>(std::move(opened).value()))};
}

} // namespace tellwave::media
