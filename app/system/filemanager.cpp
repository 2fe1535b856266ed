/*
 * Reveals a path over D-Bus. It first asks a file manager through FileManager1.ShowItems, and only
 * when no such service or method exists asks the desktop portal to open the containing folder by
 * file descriptor. Each call blocks for at most 10 s, and the first error text reached is the
 * answer.
 */
#include "system/filemanager.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QUrl>
#include <QVariantMap>

#include <cerrno>
#include <cstring>

namespace tellwave {

namespace {

// A file manager that starts on activation takes a moment; one that hangs must not hold the
// command for the bus's default 25 s.
constexpr int kCallTimeoutMs = 10000;

// These four errors mean nothing on the bus answers ShowItems. Any other error, such as a timeout,
// comes from a file manager that exists and is reported instead of retried through the portal.
bool serviceMissing(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
           name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod");
}

QDBusMessage showItems(const QDBusConnection& bus, const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, sent empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    return bus.call(call, QDBus::Block, kCallTimeoutMs);
}

QDBusMessage openDirectoryThroughPortal(const QDBusConnection& bus, const QString& path)
{
    // The portal takes the item as an open file, which a sandboxed caller could not name.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open(2)
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                         QString::fromLocal8Bit(std::strerror(errno)));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenDirectory"));
    // The arguments are the parent window (empty, meaning none), the descriptor and no options.
    call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(fd)) << QVariantMap();
    ::close(fd); // QDBusUnixFileDescriptor keeps its own copy
    return bus.call(call, QDBus::Block, kCallTimeoutMs);
}

QString errorText(const QDBusMessage& reply)
{
    // Prefers the readable message and falls back to the error's name when the service sent none.
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

} // namespace

QString revealInFileManager(const QDBusConnection& bus, const QString& path)
{
    if (!bus.isConnected()) {
        const QString reason = bus.lastError().message();
        return reason.isEmpty() ? QStringLiteral("no session bus to reach the file manager on")
                                : reason;
    }
    const QDBusMessage shown = showItems(bus, path);
    if (shown.type() != QDBusMessage::ErrorMessage) {
        return {};
    }
    if (!serviceMissing(shown)) {
        return errorText(shown);
    }
    const QDBusMessage opened = openDirectoryThroughPortal(bus, path);
    return opened.type() == QDBusMessage::ErrorMessage ? errorText(opened) : QString();
}

} // namespace tellwave
