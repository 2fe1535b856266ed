#include "media/internal/gstcapture.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <thread>
#include <utility>

namespace tellwave::media {

namespace {

bool gstreamerReady()
{
    static const bool ready = gst_init_check(nullptr, nullptr, nullptr) != FALSE;
    return ready;
}

/// The first error the pipeline posted, or "".
std::string postedError(GstElement* pipeline)
{
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    std::string text;
    if (message != nullptr) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        text = error != nullptr ? error->message : "";
        g_clear_error(&error);
        g_free(debug);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    return text;
}

struct PictureSize {
    int width = 0;
    int height = 0;
    double rate = 30;
};

PictureSize sizeOf(GstSample* sample)
{
    PictureSize size;
    GstCaps* caps = gst_sample_get_caps(sample);
    if (caps == nullptr || gst_caps_get_size(caps) == 0) {
        return size;
    }
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    gst_structure_get_int(structure, "width", &size.width);
    gst_structure_get_int(structure, "height", &size.height);
    int numerator = 0;
    int denominator = 1;
    // A screen stream states 0/1, a variable rate: take it as the take's 30.
    if (gst_structure_get_fraction(structure, "framerate", &numerator, &denominator) != FALSE &&
        numerator > 0 && denominator > 0) {
        size.rate = static_cast<double>(numerator) / denominator;
    }
    return size;
}

class GstCapture final : public ScreenCapture {
public:
    GstCapture() = default;
    ~GstCapture() override
    {
        stop();
        if (m_first != nullptr) {
            gst_sample_unref(m_first);
        }
        if (m_sink != nullptr) {
            gst_object_unref(m_sink);
        }
        if (m_pipeline != nullptr) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipeline);
        }
    }
    GstCapture(const GstCapture&) = delete;
    GstCapture& operator=(const GstCapture&) = delete;
    GstCapture(GstCapture&&) = delete;
    GstCapture& operator=(GstCapture&&) = delete;

    Result<std::monostate> open(const std::string& description)
    {
        using R = Result<std::monostate>;
        if (!gstreamerReady()) {
            return R::failure("GStreamer could not start here.");
        }
        // Only the newest pictures matter: a slow encoder drops, never queues.
        const std::string full = description +
                                 " ! videoconvert ! video/x-raw,format=BGRx ! appsink name=sink "
                                 "max-buffers=2 drop=true sync=false";
        GError* error = nullptr;
        m_pipeline = gst_parse_launch(full.c_str(), &error);
        if (error != nullptr) {
            std::string message = error->message;
            g_clear_error(&error);
            return R::failure(message);
        }
        m_sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "sink");
        if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            const std::string posted = postedError(m_pipeline);
            return R::failure(posted.empty() ? "The stream would not start." : posted);
        }
        // The first picture says the size the encoder is opened for; it is delivered first.
        m_first = gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink), 5 * GST_SECOND);
        if (m_first == nullptr) {
            const std::string posted = postedError(m_pipeline);
            return R::failure(posted.empty() ? "No picture came from the screen." : posted);
        }
        m_size = sizeOf(m_first);
        if (m_size.width <= 0 || m_size.height <= 0) {
            return R::failure("The screen's pictures have no size.");
        }
        return {std::monostate{}};
    }

    void start(AvCapture::PictureSink picture, AvCapture::EndSink end) override
    {
        m_picture = std::move(picture);
        m_end = std::move(end);
        m_stopping = false;
        m_thread = std::thread([this] { run(); });
    }

    void stop() override
    {
        m_stopping = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    [[nodiscard]] int width() const override { return m_size.width; }
    [[nodiscard]] int height() const override { return m_size.height; }
    [[nodiscard]] double frameRate() const override { return m_size.rate; }

private:
    void run()
    {
        if (m_first != nullptr) {
            deliver(m_first);
            gst_sample_unref(m_first);
            m_first = nullptr;
        }
        auto* sink = GST_APP_SINK(m_sink);
        while (!m_stopping) {
            if (GstSample* sample = gst_app_sink_try_pull_sample(sink, 200 * GST_MSECOND)) {
                deliver(sample);
                gst_sample_unref(sample);
                continue;
            }
            // Sharing stopped on the desktop's side, or the stream broke.
            if (gst_app_sink_is_eos(sink) != FALSE) {
                m_end("The stream ended.");
                return;
            }
            if (const std::string error = postedError(m_pipeline); !error.empty()) {
                m_end(error);
                return;
            }
        }
    }

    void deliver(GstSample* sample)
    {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        const PictureSize size = sizeOf(sample);
        if (buffer == nullptr || size.width <= 0 || size.height <= 0) {
            return;
        }
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ) == FALSE) {
            return;
        }
        const auto stride = static_cast<int>(map.size / static_cast<std::size_t>(size.height));
        if (stride >= size.width * 4) {
            const FramePtr frame(av_frame_alloc());
            frame->width = size.width;
            frame->height = size.height;
            frame->format = AV_PIX_FMT_BGR0;
            frame->data[0] = map.data;
            frame->linesize[0] = stride;
            m_picture(*frame);
            frame->data[0] = nullptr; // the buffer's, not the frame's
        }
        gst_buffer_unmap(buffer, &map);
    }

    GstElement* m_pipeline = nullptr;
    GstElement* m_sink = nullptr;
    GstSample* m_first = nullptr;
    PictureSize m_size;
    AvCapture::PictureSink m_picture;
    AvCapture::EndSink m_end;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

} // namespace

Result<std::unique_ptr<ScreenCapture>> openGstCapture(const std::string& description)
{
    using R = Result<std::unique_ptr<ScreenCapture>>;
    auto capture = std::make_unique<GstCapture>();
    if (auto opened = capture->open(description); !opened) {
        return R::failure(opened.error());
    }
    return {std::unique_ptr<ScreenCapture>(std::move(capture))};
}

} // namespace tellwave::media
