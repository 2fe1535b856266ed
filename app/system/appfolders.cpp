#include "system/appfolders.h"

#include "system/appidentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tellwave {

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
    const QByteArray digest =
        QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex().left(12);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/')
        + QLatin1String(identity::kApplicationId) + QLatin1Char('-') + QString::fromLatin1(digest);
}

} // namespace tellwave
