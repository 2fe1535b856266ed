#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace tellwave {

class TakeRecorder;

/// The camera a take films. Qt's camera hands its pictures to the recorder ("push:"); where
/// TELLWAVE_CAMERA names a source the recorder opens itself ("lavfi:GRAPH", for machines
/// without a camera, demos and tests), that source is used instead.
class CameraFeed final : public QObject {
    Q_OBJECT

public:
    explicit CameraFeed(QObject* parent = nullptr);
    ~CameraFeed() override;

    /// Whether there is a camera to open.
    [[nodiscard]] static bool present();

    struct Opened {
        /// The recorder's camera source name.
        QString source;
        int width = 1280;
        int height = 720;
    };
    /// Opens the camera at the size nearest 1920 × 1080 and 30 pictures a second. False with the
    /// message to show when it can't.
    [[nodiscard]] bool open(Opened* opened, QString* message);
    /// Pictures go to `recorder` from now on (none: nowhere).
    void feed(TakeRecorder* recorder);
    void close();

signals:
    /// The camera failed after it opened; the message is the one to show.
    void failed(const QString& message);

private:
    void onFrame(const QVideoFrame& frame);

    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QVideoSink> m_sink;
    TakeRecorder* m_recorder = nullptr;
};

} // namespace tellwave
