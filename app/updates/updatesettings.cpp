#include "updates/updatesettings.h"

#include "util/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#ifndef TELLWAVE_API_ORIGIN
#define TELLWAVE_API_ORIGIN ""
#endif
#ifndef TELLWAVE_WEB_ORIGIN
#define TELLWAVE_WEB_ORIGIN ""
#endif
#ifndef TELLWAVE_UPDATE_KEY
#define TELLWAVE_UPDATE_KEY ""
#endif

namespace tellwave {

namespace {

QString setting(const char* name, const char* fallback)
{
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        value = QString::fromUtf8(fallback);
    }
    while (value.endsWith(QLatin1Char('/'))) {
        value.chop(1);
    }
    return value;
}

} // namespace

QString installRootOf(const QString& program)
{
    const QFileInfo file(program);
    QDir versionFolder = file.absoluteDir(); // <root>/<version>/bin
    if (versionFolder.dirName() != QLatin1String("bin") || !versionFolder.cdUp()) {
        return {};
    }
    QDir root = versionFolder;
    if (!root.cdUp()) {
        return {};
    }
    const QFileInfo current(root.filePath(QStringLiteral("current")));
    return current.isSymLink() ? root.absolutePath() : QString();
}

UpdateSettings UpdateSettings::fromEnvironment()
{
    UpdateSettings settings;
    settings.apiOrigin = setting("TELLWAVE_API_ORIGIN", TELLWAVE_API_ORIGIN);
    settings.webOrigin = setting("TELLWAVE_WEB_ORIGIN", TELLWAVE_WEB_ORIGIN);
    // The key may be replaced only by whoever already sets the program's environment, which can
    // run any code as the user anyway; tests sign with keys they make.
    settings.publicKey = setting("TELLWAVE_UPDATE_KEY", TELLWAVE_UPDATE_KEY);
    // Named as `uname -m` names it, which is what `make release` writes into release.json.
    settings.arch = QSysInfo::currentCpuArchitecture();
    if (settings.arch == QLatin1String("arm64")) {
        settings.arch = QStringLiteral("aarch64");
    }
    settings.version = QString::fromLatin1(appVersion.data(), static_cast<int>(appVersion.size()));
    settings.installRoot = installRootOf(QCoreApplication::applicationFilePath());
    return settings;
}

} // namespace tellwave
