#pragma once

#include "shell/featuremodule.h"
#include "shell/screencatalog.h"
#include "windowassembly.h"

#include <QQmlEngine>
#include <QString>
#include <QUrl>

namespace tellwave::testing {

/// Registers every feature's QML types once, as the window manager does.
inline void registerUiModules()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        for (const auto& module : featureModules()) {
            module->registerUiTypes();
        }
    }
}

/// Lets an engine of the test's own find the embedded QML modules.
inline void addModuleImports(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

/// A file of a QML module as the program embeds it ("Tellwave.Prompter", "PrompterScreen.qml").
inline QUrl moduleFile(const char* uri, const char* file)
{
    return ScreenCatalog::moduleFile(uri, file);
}

} // namespace tellwave::testing
