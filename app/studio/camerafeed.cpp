#include "studio/camerafeed.h"

#include "media/takerecorder.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <limits>

namespace tellwave {

namespace {

const char* const kCameraVariable = "TELLWAVE_CAMERA";

QString cameraMessage(QCamera::Error error, const QString& detail)
{
    if (error == QCamera::NoError) {
        return {};
    }
    return detail.isEmpty() ? QStringLiteral("Couldn’t open the camera.") : detail;
}

/// The format nearest 1920 × 1080 at 30 pictures a second, never above 30.
QCameraFormat bestFormat(const QCameraDevice& device)
{
    QCameraFormat best;
    double bestScore = std::numeric_limits<double>::max();
    for (const QCameraFormat& format : device.videoFormats()) {
        const QSize size = format.resolution();
        const double rate = std::min<double>(format.maxFrameRate(), 30.0);
        const double score = std::abs(size.width() * size.height() - 1920.0 * 1080.0) / 1e5 +
                             std::abs(30.0 - rate) * 10.0;
        if (score < bestScore) {
            bestScore = score;
            best = format;
        }
    }
    return best;
}

} // namespace

CameraFeed::CameraFeed(QObject* parent)
    : QObject(parent)
{}

CameraFeed::~CameraFeed()
{
    close();
}

bool CameraFeed::present()
{
    return qEnvironmentVariableIsSet(kCameraVariable) || !QMediaDevices::videoInputs().isEmpty();
}

bool CameraFeed::open(Opened* opened, QString* message)
{
    close();
    const QString named = qEnvironmentVariable(kCameraVariable);
    if (!named.isEmpty()) {
        opened->source = named;
        return true;
    }
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        *message = QStringLiteral("No camera found on this device.");
        return false;
    }
    m_camera = std::make_unique<QCamera>(device);
    const QCameraFormat format = bestFormat(device);
    if (!format.isNull()) {
        m_camera->setCameraFormat(format);
    }
    m_sink = std::make_unique<QVideoSink>();
    m_session = std::make_unique<QMediaCaptureSession>();
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink.get());
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, &CameraFeed::onFrame);
    connect(m_camera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error error, const QString& detail) {
                emit failed(cameraMessage(error, detail));
            });
    m_camera->start();
    if (m_camera->error() != QCamera::NoError) {
        *message = cameraMessage(m_camera->error(), m_camera->errorString());
        close();
        return false;
    }
    const QSize size = format.isNull() ? QSize(1280, 720) : format.resolution();
    opened->source = QStringLiteral("push:");
    opened->width = size.width();
    opened->height = size.height();
    return true;
}

void CameraFeed::feed(TakeRecorder* recorder)
{
    m_recorder = recorder;
}

void CameraFeed::close()
{
    m_recorder = nullptr;
    if (m_camera) {
        m_camera->disconnect(this);
        m_camera->stop();
    }
    if (m_sink) {
        m_sink->disconnect(this);
    }
    m_session.reset();
    m_sink.reset();
    m_camera.reset();
}

void CameraFeed::onFrame(const QVideoFrame& frame)
{
    if (!m_recorder || !frame.isValid()) {
        return;
    }
    QVideoFrame mapped = frame;
    if (!mapped.map(QVideoFrame::ReadOnly)) {
        return;
    }
    CameraFrame picture;
    picture.width = mapped.width();
    picture.height = mapped.height();
    const auto plane = [&mapped, &picture](int from, int count) {
        for (int i = 0; i < count; ++i) {
            picture.planes.at(static_cast<std::size_t>(i)) = mapped.bits(from + i);
            picture.strides.at(static_cast<std::size_t>(i)) = mapped.bytesPerLine(from + i);
        }
    };
    switch (mapped.pixelFormat()) {
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_RGBX8888:
        picture.format = CameraFrame::Format::rgba;
        plane(0, 1);
        break;
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRX8888:
        picture.format = CameraFrame::Format::bgra;
        plane(0, 1);
        break;
    case QVideoFrameFormat::Format_NV12:
        picture.format = CameraFrame::Format::nv12;
        plane(0, 2);
        break;
    case QVideoFrameFormat::Format_YUV420P:
        picture.format = CameraFrame::Format::yuv420p;
        plane(0, 3);
        break;
    default: {
        // Formats the recorder does not read (MJPEG, YUYV) are converted here, at a cost.
        mapped.unmap();
        const QImage image = frame.toImage().convertToFormat(QImage::Format_RGBA8888);
        picture.format = CameraFrame::Format::rgba;
        picture.width = image.width();
        picture.height = image.height();
        picture.planes.at(0) = image.constBits();
        picture.strides.at(0) = static_cast<int>(image.bytesPerLine());
        m_recorder->pushCameraFrame(picture);
        return;
    }
    }
    m_recorder->pushCameraFrame(picture);
    mapped.unmap();
}

} // namespace tellwave
