/*
 * Gets one decoded picture of a stored recording. pick bumps a generation counter and asks the
 * storage client to open the file. decode reads a frame on the thread pool and posts the picture
 * back to the application's thread. At each step an answer whose generation is no longer current
 * is dropped.
 */
#include "studio/framepicker.h"

#include "media/framereader.h"
#include "studio/studiostorageclient.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <cmath>
#include <string>

namespace tellwave {

FramePicker::FramePicker(QObject* parent)
    : QObject(parent)
{}

FramePicker::~FramePicker() = default;

void FramePicker::pick(StudioStorageClient& studio, const std::string& fileId, double seconds,
                       Done done)
{
    m_done = std::move(done);
    const int generation = ++*m_generation;
    QPointer<FramePicker> self = this;
    studio.call(
        [fileId](StudioDatabase& database) {
            const auto file = database.getFile(fileId);
            // -1 stands for a missing file or a failed lookup, and it leads to a null picture.
            return file && file.value() ? database.openFile(*file.value()) : -1;
        },
        [self, generation, seconds](int fd) {
            if (self.isNull() || *self->m_generation != generation) {
                // A stale answer still owns the descriptor, so it is closed here.
                if (fd >= 0) {
                    ::close(fd);
                }
                return;
            }
            self->decode(fd, seconds, generation);
        });
}

void FramePicker::decode(int fd, double seconds, int generation)
{
    QPointer<FramePicker> self = this;
    // Non-finite or negative times fall back to the start.
    const double at = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    // Decoding a picture can take a moment on a long recording: never on the window's thread.
    QThreadPool::globalInstance()->start([self, fd, at, generation] {
        QImage picture;
        if (fd >= 0) {
            // The descriptor's own path: the stored file is reached through the storage only.
            if (auto reader = FrameReader::open("/proc/self/fd/" + std::to_string(fd), {at})) {
                if (const auto frame = reader->next()) {
                    // QImage only wraps the frame's buffer without owning it, so the copy keeps
                    // the pixels after the reader goes.
                    picture = QImage(frame->data(), frame->width, frame->height, frame->stride,
                                     QImage::Format_ARGB32_Premultiplied)
                                  .copy();
                }
            }
            ::close(fd);
        }
        // Onto the application's thread, where the picker lives; it may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, picture = std::move(picture)]() mutable {
                if (self.isNull() || *self->m_generation != generation || !self->m_done) {
                    return;
                }
                // Clears m_done before calling it, so a second answer finds nothing to call, and a
                // pick started from inside done keeps its own callback.
                Done done = std::move(self->m_done);
                self->m_done = nullptr;
                done(std::move(picture));
            },
            Qt::QueuedConnection);
    });
}

} // namespace tellwave
