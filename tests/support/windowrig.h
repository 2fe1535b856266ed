#pragma once

#include "shell/failurelog.h"
#include "shell/windowcontext.h"
#include "store/sqlitekeyvaluefile.h"
#include "store/storehub.h"
#include "studio/studiostorageclient.h"
#include "windowmanager.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

namespace tellwave::testing {

/// Real windows of the program over a store file of their own, as the host builds them.
struct WindowRig {
    QTemporaryDir dir;
    int stores = 0;
    std::shared_ptr<SqliteKeyValueFile> file;
    std::shared_ptr<StoreHub> hub;
    std::unique_ptr<FailureLog> failures;
    WindowManager::Options options;
    std::unique_ptr<WindowManager> manager;
    /// The studio folder of the windows made since the last reset, fresh each time.
    std::filesystem::path studioFolder;

    /// A new store (a fresh file, or the one at `path`), failure log and window manager.
    void reset(const QString& path = {})
    {
        manager.reset();
        studioFolder = dir.filePath(QStringLiteral("studio%1").arg(stores)).toStdString();
        setProcessStudioFolder(studioFolder);
        file = std::make_shared<SqliteKeyValueFile>(
            (path.isEmpty() ? dir.filePath(QStringLiteral("store%1.sqlite3").arg(stores++)) : path)
                .toStdString());
        hub = std::make_shared<StoreHub>(file, nullptr, [](std::function<void()> task) {
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
        });
        failures = std::make_unique<FailureLog>([] { return std::int64_t{42}; });
        makeManager();
    }

    /// A new window manager over the same store, with `options` as they are now.
    void makeManager()
    {
        manager.reset();
        manager = std::make_unique<WindowManager>(hub, *failures, options);
    }

    void clear()
    {
        manager.reset();
        hub.reset();
        file.reset();
    }

    /// A shown window at `address`; nullptr, with the reason as a warning, when it can't be built.
    QQuickWindow* open(const QString& address)
    {
        QString error;
        QQuickWindow* window = manager->openWindow(address, &error);
        if (!window) {
            qWarning("%s", qPrintable(error));
            return nullptr;
        }
        window->show();
        return window;
    }

    [[nodiscard]] WindowContext* context(QQuickWindow* window) const
    {
        return manager->contextOf(window);
    }
};

} // namespace tellwave::testing
