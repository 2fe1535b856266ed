#pragma once

#include <QImage>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class QMediaPlayer;
class QVideoSink;
class QVideoFrame;

namespace tellwave {

class StudioStorageClient;

/// One picture of a stored recording at a time into it, for a still stage: the file is opened
/// on the storage thread and played silently by Qt Multimedia until a frame at or after the
/// time arrives. Gives a null picture when the file is missing, won't play or takes too long.
class FramePicker : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FramePicker)

public:
    using Done = std::function<void(QImage)>;

    explicit FramePicker(QObject* parent = nullptr);
    ~FramePicker() override;

    /// Starts picking; a pick still under way is dropped without its answer.
    void pick(StudioStorageClient& studio, const std::string& fileId, double seconds, Done done);

private:
    void play(int fd, double seconds);
    void onFrame(const QVideoFrame& frame);
    void finish(QImage picture);
    void release();

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QVideoSink> m_sink;
    QTimer m_timeout;
    int m_fd = -1;
    qint64 m_wantedMicroseconds = 0;
    int m_framesSeen = 0;
    Done m_done;
    /// Counts picks, so that an answer from the storage for an earlier one is dropped.
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
};

} // namespace tellwave
