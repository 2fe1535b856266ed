#include "studio/studiotexts.h"

#include "studio/studiorules.h"
#include "text/readtime.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <cmath>

namespace tellwave::studiotexts {

namespace {

QDateTime local(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

QString quoted(const std::filesystem::path& path)
{
    return QStringLiteral("“") + QString::fromStdString(path.filename().string()) +
           QStringLiteral("”");
}

} // namespace

QString takeDate(std::int64_t createdAt, const QLocale& locale)
{
    const QDateTime at = local(createdAt);
    const bool twelveHour =
        locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
    return locale.toString(at.date(), QStringLiteral("d MMM")) + QStringLiteral(", ") +
           locale.toString(at.time(),
                           twelveHour ? QStringLiteral("hh:mm AP") : QStringLiteral("HH:mm"));
}

QString takeLine(const Take& take, const QLocale& locale)
{
    const double seconds = std::isfinite(take.duration) ? std::max(0.0, take.duration) : 0.0;
    const auto ms = static_cast<std::int64_t>(std::min(seconds * 1000.0, 9.0e15));
    const std::int64_t size = take.size + (take.screen ? take.screen->size : 0);
    return takeDate(take.createdAt, locale) + QStringLiteral(" · ") +
           QString::fromStdString(formatClock(ms)) + QStringLiteral(" · ") +
           QString::fromStdString(formatSize(size));
}

QString takeTag(const Take& take)
{
    if (!take.screen) {
        return {};
    }
    return take.camera.value_or(true) ? QStringLiteral("SCREEN + CAMERA")
                                      : QStringLiteral("SCREEN");
}

QString editLine(const Project& edit, const QLocale& locale)
{
    const QString what = !edit.clips.empty() ? QString::fromStdString(edit.aspect)
                                             : QString::number(edit.voiceovers.size()) +
                                                   QStringLiteral(" lines · voices");
    return what + QStringLiteral(" · edited ") +
           locale.toString(local(edit.updatedAt).date(), QStringLiteral("d MMM"));
}

QString thumbnailAddress(const std::optional<std::string>& thumb)
{
    if (!thumb || thumb->empty()) {
        return {};
    }
    if (thumb->starts_with("data:image/")) {
        return QString::fromStdString(*thumb);
    }
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromStdString(*thumb);
}

QString savedLine(const std::vector<std::filesystem::path>& paths, const QString& folder)
{
    QString names;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) {
            names += i + 1 == paths.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        }
        names += quoted(paths[i]);
    }
    return QStringLiteral("Saved ") + names + QStringLiteral(" to ") + QDir(folder).dirName() +
           QStringLiteral(".");
}

QString deleteTakeQuestion(const QString& title)
{
    return QStringLiteral("Delete “") + title +
           QStringLiteral("”? The recording is removed from this device.");
}

QString deleteEditQuestion(const QString& title)
{
    return QStringLiteral("Delete the edit “") + title + QStringLiteral("”? Your takes are kept.");
}

} // namespace tellwave::studiotexts
