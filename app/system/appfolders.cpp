#include "system/appfolders.h"

#include "system/appidentity.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tellwave {

namespace {

constexpr qsizetype kSocketPathLimit = 108;
// "/" + a process id and eight hex digits + ".sock", as the bus names its socket.
constexpr qsizetype kLongestSocketName = 1 + 10 + 1 + 8 + 5;

} // namespace

QString dataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = base + QLatin1Char('/') + QLatin1String(identity::kApplicationId);
    QDir().mkpath(folder);
    return folder;
}

QString storeBusFolder(const QString& storeFile)
{
    const QByteArray canonical = QFileInfo(storeFile).absoluteFilePath().toUtf8();
    const QString name =
        QStringLiteral("tellwave-") +
        QString::fromLatin1(
            QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex().left(12));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString folder = runtime + QLatin1Char('/') + name;
    // A socket's path must fit sockaddr_un (108 bytes); a deep runtime folder falls back to the
    // temporary folder, still private to the user.
    if (folder.toLocal8Bit().size() + kLongestSocketName < kSocketPathLimit) {
        return folder;
    }
    return QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') +
           QString::number(::getuid());
}

} // namespace tellwave
