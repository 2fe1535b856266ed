/*
 * Opens the program's QML windows and keeps each with its own WindowContext as an Entry in
 * m_windows. One QQmlEngine and one Main.qml component, loaded on the first open, serve all of
 * them. Every feature module sets up a window's context before the QML is created with it as
 * `ctx`. Hiding a window deletes it, and its destruction removes the entry and schedules the
 * context's deletion. Uncaught script errors from the engine go to the focused window's context,
 * or to the failure log when there is no window.
 */
#include "windowmanager.h"

#include "shell/failurelog.h"
#include "shell/featuremodule.h"
#include "shell/screencatalog.h"
#include "shell/windowcontext.h"
#include "store/storehub.h"
#include "system/desktopplatform.h"
#include "windowassembly.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace tellwave {

namespace {

// The embedded QML modules, as qt_add_qml_module places them.
const QString kImportPath = QStringLiteral("qrc:/qt/qml");

// QML types are registered once per process, however many managers come and go (tests).
void registerUiTypesOnce(const std::vector<std::unique_ptr<IFeatureModule>>& modules)
{
    // Process-wide: only the first manager's modules register their types; later managers skip
    // this step.
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    for (const auto& module : modules) {
        module->registerUiTypes();
    }
}

} // namespace

WindowManager::WindowManager(std::shared_ptr<StoreHub> hub, FailureLog& failures, Options options,
                             QObject* parent)
    : QObject(parent)
    , m_hub(std::move(hub))
    , m_failures(failures)
    , m_options(options)
    , m_modules(featureModules())
    , m_screens(std::make_shared<ScreenCatalog>())
    , m_engine(new QQmlEngine(this))
{
    // Types and screens are in place before any component is created; the one ScreenCatalog is
    // shared by all of this manager's windows.
    registerUiTypesOnce(m_modules);
    for (const auto& module : m_modules) {
        module->registerScreens(*m_screens);
    }
    m_engine->addImportPath(kImportPath);
    // Errors thrown by the interface's code and not caught arrive here among the warnings;
    // only they are reported, the rest stay in the log.
    connect(m_engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings) {
            const std::string description = warning.description().toStdString();
            if (!isUncaughtScriptError(description)) {
                m_failures.warn(warning.toString().toStdString());
                continue;
            }
            // Gives e.g. "qrc:/…/Main.qml:12:5"; a column of 0 or less is left out.
            std::string where =
                warning.url().toString().toStdString() + ':' + std::to_string(warning.line());
            if (warning.column() > 0) {
                where += ':' + std::to_string(warning.column());
            }
            if (WindowContext* context = activeContext()) {
                context->reportFailure("window", description, "at " + where);
            } else {
                m_failures.record("window", description + " at " + where);
            }
        }
    });
}

WindowManager::~WindowManager()
{
    // Disconnecting first keeps the destroyed handler from editing m_windows during this loop and
    // from scheduling the deletion of a context deleted right after.
    for (Entry& entry : m_windows) {
        entry.window->disconnect(this);
        delete entry.window;
        delete entry.context;
    }
}

QQuickWindow* WindowManager::openWindow(const QString& address, QString* error)
{
    return open(address, /*remembersMode=*/true, error);
}

QQuickWindow* WindowManager::openPrompterWindow(QString* error)
{
    return openPrompterWindowAt(QStringLiteral("/prompter"), error);
}

QQuickWindow* WindowManager::openPrompterWindowAt(const QString& address, QString* error)
{
    return open(address, /*remembersMode=*/false, error);
}

QQuickWindow* WindowManager::open(const QString& address, bool remembersMode, QString* error)
{
    // Created synchronously on the first open. A component in error stays, so every later open
    // fails with the same text.
    if (!m_component) {
        m_component =
            new QQmlComponent(m_engine, ScreenCatalog::moduleFile("Tellwave.Shell", "Main.qml"),
                              QQmlComponent::PreferSynchronous, this);
    }
    if (m_component->isError()) {
        if (error) {
            *error = m_component->errorString().trimmed();
        }
        return nullptr;
    }

    Entry entry{nullptr, nullptr};
    WindowContext::Setup setup;
    // Each window gets its own store from the hub.
    setup.store = m_hub->openWindow();
    setup.screens = m_screens;
    setup.remembersMode = remembersMode;
    setup.failures = &m_failures;
    setup.platform = desktopPlatform();
    setup.scheme = m_options.scheme;
    setup.openExternal = m_options.openExternal;
    if (!setup.openExternal) {
        setup.openExternal = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    }
    entry.context = new WindowContext(std::move(setup));
    for (const auto& module : m_modules) {
        module->setupWindow(*entry.context);
    }
    // Cleared after one use, so only the first window this manager opens gets the failing screen.
    if (m_options.failFirstScreen) {
        m_options.failFirstScreen = false;
        entry.context->failNextScreen();
    }
    entry.context->start(address);

    QObject* root = m_component->createWithInitialProperties(
        {{QStringLiteral("ctx"), QVariant::fromValue(entry.context)}});
    entry.window = qobject_cast<QQuickWindow*>(root);
    // Nothing keeps a failed window: the root and the context that the modules already set up are
    // both deleted.
    if (!entry.window) {
        if (error) {
            *error = root ? QStringLiteral("the interface's root is not a window")
                          : m_component->errorString().trimmed();
        }
        delete root;
        delete entry.context;
        return nullptr;
    }
    entry.context->attachWindow(entry.window);
    connect(entry.context, &WindowContext::prompterWindowRequested, this,
            [this](const QString& address) {
                // No error is asked for, so a prompter window that fails to open is not reported
                // here.
                if (QQuickWindow* window = openPrompterWindowAt(address)) {
                    window->show();
                }
            });
    // A closed window is gone for good; opening the prompter again makes a new one.
    connect(entry.window, &QWindow::visibleChanged, entry.window,
            [window = entry.window](bool shown) {
                if (!shown) {
                    window->deleteLater();
                }
            });
    // Closing the second of three windows, for example, leaves two entries; the context goes
    // later, after the signals in progress.
    connect(entry.window, &QObject::destroyed, this, [this](QObject* gone) {
        std::erase_if(m_windows, [gone](const Entry& e) {
            if (e.window != gone) {
                return false;
            }
            e.context->deleteLater();
            return true;
        });
    });
    QQuickWindow* window = entry.window;
    m_windows.push_back(std::move(entry));
    emit windowOpened(window);
    return window;
}

WindowContext* WindowManager::activeContext() const
{
    // The engine does not say which window's code failed: the one in use is the likeliest.
    for (const Entry& entry : m_windows) {
        if (entry.window == QGuiApplication::focusWindow()) {
            return entry.context;
        }
    }
    // With no window focused, the first window opened; nothing when none is open.
    return m_windows.empty() ? nullptr : m_windows.front().context;
}

WindowContext* WindowManager::contextOf(QQuickWindow* window) const
{
    for (const Entry& entry : m_windows) {
        if (entry.window == window) {
            return entry.context;
        }
    }
    // Nothing for a window this manager did not open or one already destroyed.
    return nullptr;
}

} // namespace tellwave
