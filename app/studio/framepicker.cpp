#include "studio/framepicker.h"

#include "studio/studiostorageclient.h"

#include <unistd.h>

#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>

namespace tellwave {

namespace {

constexpr int kTimeoutMs = 5000;
// Frames decoded before the seek lands are passed over, but never forever: a file whose
// timestamps don't start at 0 still gives its picture.
constexpr int kMostFramesPassedOver = 90;
constexpr qint64 kEarlyMicroseconds = 40'000;

} // namespace

FramePicker::FramePicker(QObject* parent)
    : QObject(parent)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish({}); });
}

FramePicker::~FramePicker()
{
    release();
}

void FramePicker::pick(StudioStorageClient& studio, const std::string& fileId, double seconds,
                       Done done)
{
    release();
    m_done = std::move(done);
    const int generation = ++*m_generation;
    std::weak_ptr<int> current = m_generation;
    QPointer<FramePicker> self = this;
    studio.call(
        [fileId](StudioDatabase& database) {
            const auto file = database.getFile(fileId);
            return file && file.value() ? database.openFile(*file.value()) : -1;
        },
        [self, current, generation, seconds](int fd) {
            const auto alive = current.lock();
            if (self.isNull() || !alive || *alive != generation) {
                if (fd >= 0) {
                    ::close(fd);
                }
                return;
            }
            if (fd < 0) {
                self->finish({});
                return;
            }
            self->play(fd, seconds);
        });
}

void FramePicker::play(int fd, double seconds)
{
    m_fd = fd;
    m_framesSeen = 0;
    m_wantedMicroseconds =
        std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds * 1e6) : 0;
    m_sink = std::make_unique<QVideoSink>();
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setVideoSink(m_sink.get());
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, &FramePicker::onFrame);
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this, [this] { finish({}); });
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::LoadedMedia) {
                    m_player->setPosition(m_wantedMicroseconds / 1000);
                    m_player->play();
                } else if (status == QMediaPlayer::InvalidMedia ||
                           status == QMediaPlayer::EndOfMedia) {
                    finish({});
                }
            });
    // The descriptor's own path: the stored file is reached through the storage, never by name.
    m_player->setSource(QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(fd)));
    m_timeout.start();
}

void FramePicker::onFrame(const QVideoFrame& frame)
{
    if (!frame.isValid() || !m_done) {
        return;
    }
    const bool early = frame.startTime() >= 0 &&
                       frame.startTime() + kEarlyMicroseconds < m_wantedMicroseconds &&
                       ++m_framesSeen < kMostFramesPassedOver;
    if (early) {
        return;
    }
    finish(frame.toImage());
}

void FramePicker::finish(QImage picture)
{
    Done done = std::move(m_done);
    m_done = nullptr;
    release();
    if (done) {
        done(std::move(picture));
    }
}

void FramePicker::release()
{
    m_timeout.stop();
    // Deleted later: this may run inside one of the player's own signals.
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        m_player.release()->deleteLater();
    }
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink.release()->deleteLater();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace tellwave
