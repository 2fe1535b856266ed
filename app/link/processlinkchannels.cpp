/*
 * Holds the process-wide choice of hub. It keeps a weak reference to the hub the host installed,
 * plus a fallback made on first need that has no topic bus.
 */
#include "link/processlinkchannels.h"

#include "link/linkchannelhub.h"

#include <QCoreApplication>
#include <QTimer>

namespace tellwave {

namespace {

struct ProcessHub {
    std::weak_ptr<LinkChannelHub> installed;
    std::shared_ptr<LinkChannelHub> fallback;
};

// Windows live on the one interface thread, so this is only ever reached from it.
ProcessHub& processHub()
{
    static ProcessHub hub;
    return hub;
}

} // namespace

std::shared_ptr<LinkChannelHub> processLinkChannels()
{
    ProcessHub& hub = processHub();
    // Once the host's hub is destroyed the weak pointer expires, and later callers get the
    // fallback.
    if (auto installed = hub.installed.lock()) {
        return installed;
    }
    if (!hub.fallback) {
        hub.fallback = std::make_shared<LinkChannelHub>(
            [](std::function<void()> task) {
                // A zero-interval single shot on the application object runs the delivery from the
                // event loop, after the posting call returns.
                QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
            },
            nullptr);
    }
    return hub.fallback;
}

void setProcessLinkChannels(std::weak_ptr<LinkChannelHub> hub)
{
    processHub().installed = std::move(hub);
}

} // namespace tellwave
