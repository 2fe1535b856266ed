#pragma once

#include "shell/theme.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace tellwave {

class FailureLog;
class IFeatureModule;
class ScreenCatalog;
class StoreHub;
class WindowContext;

/// The program's windows: each is the interface drawn from the embedded files, with its own
/// store cache and router, sharing the process's store hub, QML engine and feature modules.
class WindowManager final : public QObject {
    Q_OBJECT

public:
    struct Options {
        Theme::Scheme scheme = Theme::Scheme::System;
        /// The first screen of the next window fails to load (tests, snapshots).
        bool failFirstScreen = false;
        /// Hands an outside address to the system's handler; the desktop's own when empty.
        std::function<void(const QUrl&)> openExternal;
    };

    WindowManager(std::shared_ptr<StoreHub> hub, FailureLog& failures, Options options,
                  QObject* parent = nullptr);
    ~WindowManager() override;

    /// A new window at `address`, not yet shown; nullptr with `error` set when the interface
    /// could not be built. The manager owns it; it is deleted when closed.
    QQuickWindow* openWindow(const QString& address, QString* error = nullptr);
    /// A prompter window standing in for a tablet: it leaves the mode the program starts in.
    QQuickWindow* openPrompterWindow(QString* error = nullptr);
    /// A prompter window at `address`, which, like the one above, leaves the window's mode alone.
    QQuickWindow* openPrompterWindowAt(const QString& address, QString* error = nullptr);
    [[nodiscard]] WindowContext* contextOf(QQuickWindow* window) const;
    [[nodiscard]] QQmlEngine& engine() const { return *m_engine; }

signals:
    void windowOpened(QQuickWindow* window);

private:
    QQuickWindow* open(const QString& address, bool remembersMode, QString* error);
    [[nodiscard]] WindowContext* activeContext() const;

    struct Entry {
        QQuickWindow* window;
        WindowContext* context;
    };

    std::shared_ptr<StoreHub> m_hub;
    FailureLog& m_failures;
    Options m_options;
    std::vector<std::unique_ptr<IFeatureModule>> m_modules;
    std::shared_ptr<ScreenCatalog> m_screens;
    QQmlEngine* m_engine;
    QQmlComponent* m_component = nullptr;
    std::vector<Entry> m_windows;
};

} // namespace tellwave
