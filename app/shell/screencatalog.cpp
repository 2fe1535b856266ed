#include "shell/screencatalog.h"

#include <utility>

namespace tellwave {

void ScreenCatalog::add(Screen screen, QUrl source)
{
    m_sources[screen] = std::move(source);
}

void ScreenCatalog::addComingSoon(Screen screen, ComingSoon words)
{
    m_sources[screen] = placeholder();
    m_comingSoon[screen] = std::move(words);
}

ScreenCatalog::ComingSoon ScreenCatalog::comingSoonOf(Screen screen) const
{
    const auto found = m_comingSoon.find(screen);
    return found == m_comingSoon.end() ? ComingSoon{} : found->second;
}

QUrl ScreenCatalog::sourceOf(Screen screen) const
{
    const auto found = m_sources.find(screen);
    return found == m_sources.end() ? placeholder() : found->second;
}

void ScreenCatalog::addPanel(PanelPlace place, QUrl source)
{
    m_panels[place] = std::move(source);
}

QUrl ScreenCatalog::panelOf(PanelPlace place) const
{
    const auto found = m_panels.find(place);
    return found == m_panels.end() ? QUrl() : found->second;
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
