#pragma once

#include "shell/router.h"
#include "shell/shelllifecycle.h"
#include "shell/theme.h"
#include "system/platform.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QWindow;

namespace tellwave {

class DevPanelModel;
class FailureLog;
class IShellServices;
class LocalStore;
class ScriptLibrary;
class StoredValue;
class VoicePackService;

/// Everything one window's interface binds to: the current route and its shell, the title, the
/// theme, the developer panel, the error screen's state and the window's store.
class WindowContext final : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("shell/devpanelmodel.h")
    Q_MOC_INCLUDE("store/storedvalue.h")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString address READ address NOTIFY routeChanged)
    Q_PROPERTY(QString path READ path NOTIFY routeChanged)
    Q_PROPERTY(QString shell READ shell NOTIFY routeChanged)
    Q_PROPERTY(QString screenName READ screenName NOTIFY routeChanged)
    Q_PROPERTY(QUrl screenSource READ screenSource NOTIFY routeChanged)
    Q_PROPERTY(QVariantMap query READ query NOTIFY routeChanged)
    Q_PROPERTY(QVariantMap params READ params NOTIFY routeChanged)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY failedChanged)
    Q_PROPERTY(tellwave::Theme* theme READ theme CONSTANT)
    Q_PROPERTY(tellwave::DevPanelModel* dev READ dev CONSTANT)
    Q_PROPERTY(QString shortcutPrefix READ shortcutPrefix CONSTANT)
    Q_PROPERTY(QString platformName READ platformName CONSTANT)

public:
    struct Setup {
        std::shared_ptr<LocalStore> store;
        std::unique_ptr<IShellServices> services;
        FailureLog* failures = nullptr;
        PlatformInfo platform;
        Theme::Scheme scheme = Theme::Scheme::System;
        /// Hands an outside address to the system's handler.
        std::function<void(const QUrl&)> openExternal;
    };

    /// Asked before the window leaves its screen or closes: false holds the move, and the
    /// guard runs `go` later if the reader confirms it.
    using LeaveGuard = std::function<bool(std::function<void()> go)>;

    explicit WindowContext(Setup setup, QObject* parent = nullptr);
    ~WindowContext() override;

    /// Opens the first address; the shell around it starts as it is first shown.
    void start(const QString& address);
    /// Lets the window's keys reach the shell's shortcuts.
    void attachWindow(QWindow* window);
    /// The next screen drawn fails to load, as a screen with a fault would (tests, snapshots).
    void failNextScreen();
    /// One guard at a time, dropped with its owner (the screen holding a take).
    void setLeaveGuard(QObject* owner, LeaveGuard guard);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString address() const;
    [[nodiscard]] QString path() const;
    [[nodiscard]] QString shell() const;
    [[nodiscard]] QString screenName() const;
    [[nodiscard]] QUrl screenSource() const;
    [[nodiscard]] QVariantMap query() const;
    [[nodiscard]] QVariantMap params() const;
    [[nodiscard]] int generation() const { return m_generation; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] QString failureMessage() const { return m_failureMessage; }
    [[nodiscard]] Theme* theme() const { return m_theme; }
    [[nodiscard]] DevPanelModel* dev() const { return m_dev; }
    [[nodiscard]] QString shortcutPrefix() const;
    [[nodiscard]] QString platformName() const;
    [[nodiscard]] LocalStore& store() const { return *m_store; }
    [[nodiscard]] const ResolvedRoute& route() const { return m_router.current(); }
    /// The window's script library, shared by its screens and the developer panel.
    [[nodiscard]] std::shared_ptr<ScriptLibrary> library() const { return m_library; }
    /// The window's one voice pack service, made when a screen first asks, so that a download
    /// started on one screen goes on, and is seen, on the others.
    [[nodiscard]] VoicePackService* voicePack();

    Q_INVOKABLE void navigate(const QString& address);
    Q_INVOKABLE bool back();
    /// Opens an address in place of the current one in the history.
    Q_INVOKABLE void replace(const QString& address);
    /// The window title a screen sets (the script editor).
    Q_INVOKABLE void setDocumentTitle(const QString& title);
    /// The developer panel's "load demo library", once confirmed.
    Q_INVOKABLE void loadDemoLibrary();
    /// `watchStored` for screens; the value belongs to the caller (JavaScript in QML).
    Q_INVOKABLE tellwave::StoredValue* watchStored(const QString& key, const QVariant& fallback);
    /// Shows the error screen in place of the current top-level screen.
    Q_INVOKABLE void reportScreenFailure(const QString& message);
    /// Loads the current address afresh.
    Q_INVOKABLE void reload();
    /// Loads `/` afresh.
    Q_INVOKABLE void goToStart();
    Q_INVOKABLE void openPrompterWindow();
    /// A clicked link; `modifiers` as Qt::KeyboardModifiers.
    Q_INVOKABLE void openLink(const QString& url, bool newWindowTarget, int modifiers);

signals:
    void titleChanged();
    void routeChanged();
    void generationChanged();
    void failedChanged();
    /// The window's events (`tellwave:dev`), for the screens that listen.
    void windowEvent(const QString& name, const QVariantMap& detail);
    void prompterWindowRequested();
    /// The window came back from hidden or minimised.
    void shownAgain();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const ResolvedRoute& route);
    void setTitle(const QString& title);
    [[nodiscard]] StartContext startContext() const;
    [[nodiscard]] bool mayLeave(std::function<void()> go);

    std::shared_ptr<LocalStore> m_store;
    std::shared_ptr<ScriptLibrary> m_library;
    std::unique_ptr<IShellServices> m_services;
    FailureLog* m_failures;
    PlatformInfo m_platform;
    std::function<void(const QUrl&)> m_openExternal;
    Theme* m_theme;
    DevPanelModel* m_dev;
    VoicePackService* m_voicePack = nullptr;
    Router m_router;
    std::unique_ptr<ShellLifecycle> m_lifecycle;
    Shell m_devQueryReadFor = Shell::None;
    QString m_title;
    int m_generation = 0;
    bool m_failed = false;
    bool m_failNextScreen = false;
    QString m_failureMessage;
    QPointer<QObject> m_guardOwner;
    LeaveGuard m_guard;
    bool m_windowHidden = false;
};

} // namespace tellwave
