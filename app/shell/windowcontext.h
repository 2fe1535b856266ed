#pragma once

#include "shell/router.h"
#include "shell/screencatalog.h"
#include "shell/shellhooks.h"
#include "shell/shelllifecycle.h"
#include "shell/theme.h"
#include "system/platform.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

class QWindow;

namespace tellwave {

class DevPanelModel;
class FailureLog;
class LocalStore;
class StoredValue;

/// Everything one window's interface binds to: the current route and its shell, the title, the
/// theme, the developer panel, the error screen's state and the window's store. Features keep
/// their per-window services in its slots.
class WindowContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window")
    Q_MOC_INCLUDE("shell/devpanelmodel.h")
    Q_MOC_INCLUDE("store/storedvalue.h")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString address READ address NOTIFY routeChanged)
    Q_PROPERTY(QString path READ path NOTIFY routeChanged)
    Q_PROPERTY(ShellKind shell READ shell NOTIFY routeChanged)
    Q_PROPERTY(QString screenName READ screenName NOTIFY routeChanged)
    /// A screen a feature does not draw yet: what it will be and what is coming.
    Q_PROPERTY(QString comingSoonHeading READ comingSoonHeading NOTIFY routeChanged)
    Q_PROPERTY(QString comingSoonText READ comingSoonText NOTIFY routeChanged)
    Q_PROPERTY(QUrl screenSource READ screenSource NOTIFY routeChanged)
    Q_PROPERTY(QVariantMap query READ query NOTIFY routeChanged)
    Q_PROPERTY(QVariantMap params READ params NOTIFY routeChanged)
    /// The path's `id`, empty when it has none (the editor's and the prompter's script).
    Q_PROPERTY(QString routeId READ routeId NOTIFY routeChanged)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY failedChanged)
    Q_PROPERTY(tellwave::Theme* theme READ theme CONSTANT)
    Q_PROPERTY(tellwave::DevPanelModel* dev READ dev CONSTANT)
    Q_PROPERTY(QString shortcutPrefix READ shortcutPrefix CONSTANT)
    Q_PROPERTY(QString platformName READ platformName CONSTANT)
    /// A tablet or phone build, where the prompter is the whole program.
    Q_PROPERTY(bool nativeMobile READ nativeMobile CONSTANT)
    /// What the window tells the user once about saved data it could not read or write.
    Q_PROPERTY(QString storeNotice READ storeNotice NOTIFY storeNoticeChanged)

public:
    /// The frame the current screen is drawn in.
    enum class ShellKind { None, Desk, Prompter, Studio, Machine };
    Q_ENUM(ShellKind)
    /// The places features fill in each other's screens (`PanelPlace`).
    enum class Panel {
        DeskAccount,
        DeskFeedback,
        PrompterAccount,
        PrompterFeedback,
        PrompterAccountStatus,
        DeskDevices,
        EditorDevices,
        PrompterDeskStatus,
        PrompterLinkNotes,
        PrompterPairedStatus,
        PrompterRecordControl,
        PrompterScreenControl,
        PrompterRecorderOverlay
    };
    Q_ENUM(Panel)

    struct Setup {
        std::shared_ptr<LocalStore> store;
        /// The window's own hooks, as the feature modules fill them, when absent (tests give
        /// theirs).
        std::unique_ptr<IShellServices> services;
        /// Which file draws each screen; every screen shows the placeholder when absent.
        std::shared_ptr<const ScreenCatalog> screens;
        FailureLog* failures = nullptr;
        PlatformInfo platform;
        Theme::Scheme scheme = Theme::Scheme::System;
        /// Hands an outside address to the system's handler.
        std::function<void(const QUrl&)> openExternal;
        /// False for a prompter window the desk opened on this computer: it does not change
        /// where the program starts.
        bool remembersMode = true;
    };

    /// Asked before the window leaves its screen or closes: false holds the move, and the
    /// guard runs `go` later if the reader confirms it.
    using LeaveGuard = std::function<bool(std::function<void()> go)>;

    explicit WindowContext(Setup setup, QObject* parent = nullptr);
    ~WindowContext() override;

    /// Records a real failure met in this window and hands it to the window's report.
    void reportFailure(const std::string& source, const std::string& message,
                       const std::optional<std::string>& stack = std::nullopt);
    /// Hands an outside address to the system's handler (the user's browser).
    void openExternal(const QUrl& url) const;
    /// Raises one of the window's events (`tellwave:auth`) for the screens that listen.
    Q_INVOKABLE void sendWindowEvent(const QString& name, const QVariantMap& detail = {});
    [[nodiscard]] const PlatformInfo& platform() const { return m_platform; }

    /// Opens the first address; the shell around it starts as it is first shown.
    void start(const QString& address);
    /// Lets the window's keys reach the shell's shortcuts.
    void attachWindow(QWindow* window);
    /// The window is hidden or minimised (never, before a window is attached).
    [[nodiscard]] bool windowHidden() const { return m_windowHidden; }
    /// The next screen drawn fails to load, as a screen with a fault would (tests, snapshots).
    void failNextScreen();
    /// One guard at a time, dropped with its owner (the screen holding a take).
    void setLeaveGuard(QObject* owner, LeaveGuard guard);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString address() const;
    [[nodiscard]] QString path() const;
    [[nodiscard]] ShellKind shell() const;
    [[nodiscard]] QString screenName() const;
    [[nodiscard]] QString comingSoonHeading() const;
    [[nodiscard]] QString comingSoonText() const;
    [[nodiscard]] QUrl screenSource() const;
    [[nodiscard]] QVariantMap query() const;
    [[nodiscard]] QVariantMap params() const;
    [[nodiscard]] QString routeId() const;
    [[nodiscard]] int generation() const { return m_generation; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] QString failureMessage() const { return m_failureMessage; }
    [[nodiscard]] Theme* theme() const { return m_theme; }
    [[nodiscard]] DevPanelModel* dev() const { return m_dev; }
    [[nodiscard]] QString shortcutPrefix() const;
    [[nodiscard]] QString platformName() const;
    [[nodiscard]] bool nativeMobile() const { return isNativeMobile(m_platform); }
    [[nodiscard]] QString storeNotice() const { return m_storeNotice; }
    [[nodiscard]] LocalStore& store() const { return *m_store; }
    [[nodiscard]] const std::shared_ptr<LocalStore>& sharedStore() const { return m_store; }
    [[nodiscard]] const ResolvedRoute& route() const { return m_router.current(); }
    /// The hooks the shells call as they start, for the feature modules to fill.
    [[nodiscard]] ShellHooks& shellHooks() { return m_hooks; }

    /// The window's one `T`, made from this window the first time anyone asks and kept until
    /// the window goes, so that every screen of the window shares it. Slots go in the reverse
    /// order they were made, after the shell has been left.
    template <class T> [[nodiscard]] T& slot()
    {
        const std::type_index type(typeid(T));
        for (const Slot& held : m_slots) {
            if (held.type == type) {
                return *static_cast<T*>(held.object.get());
            }
        }
        auto object = std::make_shared<T>(*this);
        T& made = *object;
        m_slots.push_back({type, std::move(object)});
        return made;
    }

    Q_INVOKABLE void navigate(const QString& address);
    Q_INVOKABLE bool back();
    Q_INVOKABLE bool forward();
    /// The shell's way back: the previous screen, or the start of the mode when there is none
    /// (the studio and the content machine lead where the program last started).
    Q_INVOKABLE void leaveScreen();
    /// Opens an address in place of the current one in the history.
    Q_INVOKABLE void replace(const QString& address);
    /// The window title a screen sets (the script editor).
    Q_INVOKABLE void setDocumentTitle(const QString& title);
    /// `watchStored` for screens; the value belongs to the caller (JavaScript in QML).
    Q_INVOKABLE tellwave::StoredValue* watchStored(const QString& key, const QVariant& fallback);
    /// Shows the error screen in place of the current top-level screen.
    Q_INVOKABLE void reportScreenFailure(const QString& message);
    /// Loads the current address afresh.
    Q_INVOKABLE void reload();
    /// Loads `/` afresh.
    Q_INVOKABLE void goToStart();
    Q_INVOKABLE void openPrompterWindow();
    /// A prompter window on this computer at `address` (a prompter screen's).
    Q_INVOKABLE void openPrompterWindowAt(const QString& address);
    /// A clicked link; `modifiers` as Qt::KeyboardModifiers.
    Q_INVOKABLE void openLink(const QString& url, bool newWindowTarget, int modifiers);
    Q_INVOKABLE void dismissStoreNotice();
    /// The QML file a feature fills the place with; empty when none does.
    Q_INVOKABLE QUrl panelSource(tellwave::WindowContext::Panel place) const;
    /// A page of the service's website (`/`, …), signed in when the window is.
    Q_INVOKABLE void openWebsite(const QString& path) const;

signals:
    void titleChanged();
    void routeChanged();
    void generationChanged();
    void failedChanged();
    /// The window's events (`tellwave:dev`), for the screens that listen.
    void windowEvent(const QString& name, const QVariantMap& detail);
    void prompterWindowRequested(const QString& address);
    /// The window came back from hidden or minimised.
    void shownAgain();
    /// The window gained the focus.
    void activated();
    void storeNoticeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        std::type_index type;
        std::shared_ptr<void> object;
    };

    void show(const ResolvedRoute& route);
    void setTitle(const QString& title);
    [[nodiscard]] StartContext startContext() const;
    [[nodiscard]] bool mayLeave(std::function<void()> go);

    std::shared_ptr<LocalStore> m_store;
    ShellHooks m_hooks;
    std::unique_ptr<IShellServices> m_services;
    std::shared_ptr<const ScreenCatalog> m_screens;
    std::vector<Slot> m_slots;
    FailureLog* m_failures;
    PlatformInfo m_platform;
    std::function<void(const QUrl&)> m_openExternal;
    Theme* m_theme;
    DevPanelModel* m_dev;
    Router m_router;
    std::unique_ptr<ShellLifecycle> m_lifecycle;
    Shell m_devQueryReadFor = Shell::None;
    QString m_title;
    int m_generation = 0;
    bool m_failed = false;
    bool m_failNextScreen = false;
    QString m_failureMessage;
    QString m_storeNotice;
    QPointer<QObject> m_guardOwner;
    LeaveGuard m_guard;
    bool m_windowHidden = false;
};

} // namespace tellwave
