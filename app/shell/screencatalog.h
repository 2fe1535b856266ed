#pragma once

#include "shell/screenmap.h"

#include <QUrl>

#include <map>

namespace tellwave {

/// Which QML file draws each screen, as the feature modules name them. A screen no module
/// draws yet shows the shell's placeholder.
class ScreenCatalog {
public:
    void add(Screen screen, QUrl source);
    [[nodiscard]] QUrl sourceOf(Screen screen) const;

    /// The shell's stand-in for a screen that a later release draws.
    [[nodiscard]] static QUrl placeholder();
    /// A file in the QML module `uri` ("Tellwave.Scripts") as the embedded files hold it.
    [[nodiscard]] static QUrl moduleFile(const char* uri, const char* file);

private:
    std::map<Screen, QUrl> m_sources;
};

} // namespace tellwave
