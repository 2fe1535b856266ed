/*
 * Joins the update client and installer. Checking is the client's job; an install downloads the
 * offered archive into a file inside the installation root, hands it to the installer with the
 * offer's signature and version, and removes that file whether installing worked or not.
 */
#include "updates/networkupdatebackend.h"

#include <QDir>
#include <QFile>

namespace tellwave {

NetworkUpdateBackend::NetworkUpdateBackend(const UpdateSettings& settings)
    : m_settings(settings)
    , m_client(settings)
    , m_installer(settings.installRoot, settings.publicKey)
{}

Result<std::optional<updates::UpdateOffer>> NetworkUpdateBackend::check()
{
    return m_client.check();
}

Result<std::string> NetworkUpdateBackend::downloadAndInstall(const updates::UpdateOffer& offer,
                                                             const PieceReceived& piece)
{
    // Readiness is checked first, so an unusable installation costs no download.
    if (auto usable = m_installer.ready(); !usable.ok()) {
        return Result<std::string>::failure(usable.error());
    }
    // On the installation's own disk, so that unpacking beside it needs no copy across disks.
    const QString archive =
        QDir(m_settings.installRoot)
            .filePath(
                QStringLiteral(".download-%1.tar.gz").arg(QString::fromStdString(offer.version)));
    auto downloaded = m_client.download(offer, archive, piece);
    if (!downloaded.ok()) {
        QFile::remove(archive);
        return Result<std::string>::failure(downloaded.error());
    }
    auto installed =
        m_installer.install(archive, offer.signature, QString::fromStdString(offer.version));
    QFile::remove(archive);
    if (!installed.ok()) {
        return Result<std::string>::failure(installed.error());
    }
    return installed.value().toStdString();
}

} // namespace tellwave
