#include "updates/updateinstaller.h"

#include "updates/minisignformat.h"
#include "updates/minisignverifier.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tellwave {

namespace {

constexpr int kUnpackTimeoutMs = 5 * 60 * 1000;

Result<QString> failed(const QString& why)
{
    return Result<QString>::failure(why.toStdString());
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Unpacks with the system's tar, which keeps every name below the folder (it refuses ".." and
// strips leading slashes) and leaves ownership to the user.
QString unpack(const QString& archive, const QString& folder)
{
    QProcess tar;
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), folder,
               QStringLiteral("--no-same-owner"), QStringLiteral("--no-same-permissions")});
    if (!tar.waitForStarted() || !tar.waitForFinished(kUnpackTimeoutMs)) {
        tar.kill();
        return QStringLiteral("tar could not unpack the release: ") + tar.errorString();
    }
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        return QStringLiteral("tar could not unpack the release: ") +
               QString::fromLocal8Bit(tar.readAllStandardError()).trimmed();
    }
    return {};
}

} // namespace

UpdateInstaller::UpdateInstaller(QString installRoot, QString publicKey)
    : m_root(std::move(installRoot))
    , m_publicKey(std::move(publicKey))
{}

Result<std::monostate> UpdateInstaller::ready() const
{
    if (m_root.isEmpty()) {
        return Result<std::monostate>::failure(
            "this copy of Tellwave is not an installation that updates itself (no versioned "
            "folder with `current` beside it)");
    }
    if (!updates::parseMinisignPublicKey(m_publicKey.toStdString())) {
        return Result<std::monostate>::failure("no valid update signing key is built in");
    }
    return std::monostate{};
}

Result<QString> UpdateInstaller::install(const QString& archive, const std::string& signature,
                                         const QString& version) const
{
    if (auto usable = ready(); !usable.ok()) {
        return Result<QString>::failure(usable.error());
    }
    const auto key = updates::parseMinisignPublicKey(m_publicKey.toStdString());
    const auto parsed = updates::parseMinisignSignature(signature);
    if (!parsed) {
        return failed(QStringLiteral("the update's signature is not a minisign signature"));
    }
    const auto verified =
        updates::MinisignVerifier(*key).verifyFile(*parsed, archive.toStdString());
    if (!verified.ok()) {
        return failed(QString::fromStdString(verified.error()));
    }

    // Unpacked under a name no launcher follows, then renamed whole into place.
    QDir root(m_root);
    const QString incoming = QStringLiteral(".incoming-%1-%2").arg(version).arg(::getpid());
    QDir(root.filePath(incoming)).removeRecursively();
    if (!root.mkpath(incoming)) {
        return failed(QStringLiteral("cannot make a folder in ") + m_root);
    }
    if (const QString error = unpack(archive, root.filePath(incoming)); !error.isEmpty()) {
        QDir(root.filePath(incoming)).removeRecursively();
        return failed(error);
    }
    if (!QFileInfo(root.filePath(incoming + QStringLiteral("/bin/tellwave"))).isExecutable()) {
        QDir(root.filePath(incoming)).removeRecursively();
        return failed(QStringLiteral("the release holds no bin/tellwave"));
    }
    // A folder of this version from an earlier, interrupted update is replaced; the running
    // version's folder is never this one, as only newer versions are offered.
    QDir(root.filePath(version)).removeRecursively();
    if (std::rename(QFile::encodeName(root.filePath(incoming)).constData(),
                    QFile::encodeName(root.filePath(version)).constData()) != 0) {
        const QString error = systemError();
        QDir(root.filePath(incoming)).removeRecursively();
        return failed(QStringLiteral("cannot move the release into place: ") + error);
    }
    // The switch: a new link renamed over `current`, which rename(2) does atomically, so a
    // start at any moment finds either the old version or the new one.
    const QByteArray next = QFile::encodeName(root.filePath(QStringLiteral(".current-next")));
    ::unlink(next.constData());
    if (::symlink(QFile::encodeName(version).constData(), next.constData()) != 0 ||
        std::rename(next.constData(),
                    QFile::encodeName(root.filePath(QStringLiteral("current"))).constData()) != 0) {
        return failed(QStringLiteral("cannot switch to the new version: ") + systemError());
    }
    return root.filePath(QStringLiteral("current/bin/tellwave"));
}

} // namespace tellwave
