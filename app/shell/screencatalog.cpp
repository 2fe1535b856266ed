#include "shell/screencatalog.h"

#include <utility>

namespace tellwave {

void ScreenCatalog::add(Screen screen, QUrl source)
{
    m_sources[screen] = std::move(source);
}

QUrl ScreenCatalog::sourceOf(Screen screen) const
{
    const auto found = m_sources.find(screen);
    return found == m_sources.end() ? placeholder() : found->second;
}

QUrl ScreenCatalog::placeholder()
{
    return moduleFile("Tellwave.Shell", "PlaceholderScreen.qml");
}

QUrl ScreenCatalog::moduleFile(const char* uri, const char* file)
{
    QString path = QString::fromLatin1(uri);
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    return QUrl(QStringLiteral("qrc:/qt/qml/") + path + QLatin1Char('/') + QLatin1String(file));
}

} // namespace tellwave
