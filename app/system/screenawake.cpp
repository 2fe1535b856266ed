/*
 * Holds off the screen saver through the session bus's ScreenSaver service. Inhibit is sent
 * without waiting, and its returned cookie goes to UnInhibit when the caller runs the release
 * handed to settled.
 */
#include "system/screenawake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QTimer>

namespace tellwave {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

void keepScreenAwake(QObject* context, std::function<void(std::function<void()> release)> settled)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // isServiceRegistered waits for the bus daemon's answer; only a registered service is sent
    // Inhibit.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(kService).value()) {
        // Settle later all the same, so callers see one behaviour whatever the desktop offers.
        QTimer::singleShot(0, context, [settled = std::move(settled)] { settled([] {}); });
        return;
    }
    QDBusMessage inhibit =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("Tellwave") << QStringLiteral("Prompting");
    // The watcher is a child of context, so if context dies first the watcher goes with it and
    // settled is never called.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(inhibit), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, settled = std::move(settled)] {
                         // deleteLater, not delete: the watcher is still emitting finished while
                         // this runs.
                         watcher->deleteLater();
                         const QDBusPendingReply<quint32> reply = *watcher;
                         if (reply.isError()) {
                             settled([] {});
                             return;
                         }
                         const quint32 cookie = reply.value();
                         // The release fetches the session bus anew and does not wait for
                         // UnInhibit's answer; each call sends UnInhibit again.
                         settled([cookie] {
                             QDBusMessage release = QDBusMessage::createMethodCall(
                                 kService, kPath, kInterface, QStringLiteral("UnInhibit"));
                             release << cookie;
                             QDBusConnection::sessionBus().asyncCall(release);
                         });
                     });
}

} // namespace tellwave
