#include "shell/windowcontext.h"

#include "shell/devpanelmodel.h"
#include "shell/failurelog.h"
#include "shell/linkpolicy.h"
#include "shell/shellkeys.h"
#include "store/jsonvariant.h"
#include "store/localstore.h"
#include "store/storedvalue.h"
#include "system/appidentity.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QWindow>

#include <utility>

namespace tellwave {

namespace {

QVariantMap toVariantMap(const std::map<std::string, std::string>& values)
{
    QVariantMap map;
    for (const auto& [key, value] : values) {
        map.insert(QString::fromStdString(key), QString::fromStdString(value));
    }
    return map;
}

bool isShortcut(const QKeyEvent* key, Qt::Key letter)
{
    const Qt::KeyboardModifiers wanted = Qt::ControlModifier | Qt::ShiftModifier;
    const Qt::KeyboardModifiers held = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier |
                                                           Qt::AltModifier | Qt::MetaModifier);
    return held == wanted && key->key() == letter;
}

} // namespace

WindowContext::WindowContext(Setup setup, QObject* parent)
    : QObject(parent)
    , m_store(std::move(setup.store))
    , m_services(std::move(setup.services))
    , m_screens(setup.screens ? std::move(setup.screens) : std::make_shared<ScreenCatalog>())
    , m_failures(setup.failures)
    , m_platform(std::move(setup.platform))
    , m_openExternal(std::move(setup.openExternal))
    , m_theme(new Theme(this))
    , m_dev(new DevPanelModel(m_store, this))
    , m_router([this] { return startContext(); })
    , m_title(QString::fromLatin1(identity::kWindowTitle))
{
    m_theme->setScheme(setup.scheme);
    IShellServices& services = m_services ? *m_services : m_hooks;
    m_lifecycle = std::make_unique<ShellLifecycle>(
        *m_store, services,
        [this](const std::string& address) { navigate(QString::fromStdString(address)); },
        [this](const std::string& title) { setTitle(QString::fromStdString(title)); });
    m_lifecycle->setRemembersMode(setup.remembersMode);
    connect(m_dev, &DevPanelModel::windowEvent, this, &WindowContext::windowEvent);
    m_store->setTroubleListener([this](StoreTrouble trouble) {
        const std::string_view message = storeTroubleMessage(trouble);
        m_storeNotice = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        emit storeNoticeChanged();
    });
}

WindowContext::~WindowContext()
{
    m_store->setTroubleListener(nullptr);
    // Leave the shell while the services and the store are still there.
    m_lifecycle.reset();
    while (!m_slots.empty()) {
        m_slots.pop_back();
    }
}

StartContext WindowContext::startContext() const
{
    StartContext context;
    context.coarsePointer = m_platform.coarsePointer;
    const LocalStore::Json mode = m_store->readStored(shellkeys::kLastMode);
    if (mode.is_string()) {
        context.lastMode = mode.get<std::string>();
    }
    return context;
}

void WindowContext::start(const QString& address)
{
    show(m_router.replace(address.toStdString()));
}

void WindowContext::attachWindow(QWindow* window)
{
    window->installEventFilter(this);
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        const bool hidden = visibility == QWindow::Hidden || visibility == QWindow::Minimized;
        if (m_windowHidden && !hidden) {
            emit shownAgain();
        }
        m_windowHidden = hidden;
    });
    connect(window, &QWindow::activeChanged, this, [this, window] {
        if (window->isActive()) {
            emit activated();
        }
    });
}

void WindowContext::failNextScreen()
{
    m_failNextScreen = true;
}

void WindowContext::setLeaveGuard(QObject* owner, LeaveGuard guard)
{
    m_guardOwner = owner;
    m_guard = std::move(guard);
}

bool WindowContext::mayLeave(std::function<void()> go)
{
    return !m_guardOwner || !m_guard || m_guard(std::move(go));
}

void WindowContext::show(const ResolvedRoute& route)
{
    const Shell shell = route.match.shell;
    m_lifecycle->enter(shell);
    // The `dev` key is read when a desk or prompter shell is first shown, not on every screen.
    if ((shell == Shell::Desk || shell == Shell::Prompter) && m_devQueryReadFor != shell) {
        const auto dev = route.location.query.find("dev");
        if (dev != route.location.query.end()) {
            m_dev->applyQuery(QString::fromStdString(dev->second));
        }
    }
    m_devQueryReadFor = shell;
    m_dev->setHasLink(m_services ? m_services->hasLink() : m_hooks.hasLink());
    m_dev->setDeskExtras(shell == Shell::Desk);
    m_theme->setAlwaysDark(m_failed || shell == Shell::Prompter);
    emit routeChanged();
}

void WindowContext::setTitle(const QString& title)
{
    if (title == m_title) {
        return;
    }
    m_title = title;
    emit titleChanged();
}

QString WindowContext::address() const
{
    return QString::fromStdString(m_router.currentAddress());
}

QString WindowContext::path() const
{
    return QString::fromStdString(route().location.path);
}

WindowContext::ShellKind WindowContext::shell() const
{
    switch (route().match.shell) {
    case Shell::Desk:
        return ShellKind::Desk;
    case Shell::Prompter:
        return ShellKind::Prompter;
    case Shell::Studio:
        return ShellKind::Studio;
    case Shell::Machine:
        return ShellKind::Machine;
    case Shell::None:
        break;
    }
    return ShellKind::None;
}

QString WindowContext::screenName() const
{
    return QString::fromStdString(tellwave::screenName(route().match.screen));
}

QString WindowContext::comingSoonHeading() const
{
    return m_screens->comingSoonOf(route().match.screen).heading;
}

QString WindowContext::comingSoonText() const
{
    return m_screens->comingSoonOf(route().match.screen).line;
}

QUrl WindowContext::screenSource() const
{
    if (m_failNextScreen) {
        // A screen that is not there fails to load exactly as a faulty one does.
        return ScreenCatalog::moduleFile("Tellwave.Shell", "MissingScreen.qml");
    }
    return m_screens->sourceOf(route().match.screen);
}

QVariantMap WindowContext::query() const
{
    return toVariantMap(route().location.query);
}

QVariantMap WindowContext::params() const
{
    return toVariantMap(route().match.params);
}

QString WindowContext::routeId() const
{
    const auto& params = route().match.params;
    const auto id = params.find("id");
    return id == params.end() ? QString() : QString::fromStdString(id->second);
}

QString WindowContext::shortcutPrefix() const
{
    return isMacDesktop(m_platform) ? QStringLiteral("⌘") : QStringLiteral("Ctrl ");
}

QString WindowContext::platformName() const
{
    return QString::fromStdString(tellwave::platformName(m_platform));
}

void WindowContext::navigate(const QString& address)
{
    if (!mayLeave([this, address] { navigate(address); })) {
        return;
    }
    show(m_router.navigate(address.toStdString()));
}

bool WindowContext::back()
{
    if (m_router.depth() > 1 && !mayLeave([this] { back(); })) {
        return true;
    }
    if (!m_router.back()) {
        return false;
    }
    show(m_router.current());
    return true;
}

bool WindowContext::forward()
{
    if (!mayLeave([this] { forward(); })) {
        return true;
    }
    if (!m_router.forward()) {
        return false;
    }
    show(m_router.current());
    return true;
}

void WindowContext::leaveScreen()
{
    if (back()) {
        return;
    }
    switch (route().match.shell) {
    case Shell::Desk:
        navigate(QStringLiteral("/app"));
        return;
    case Shell::Prompter:
        navigate(QStringLiteral("/prompter"));
        return;
    case Shell::Studio:
    case Shell::Machine:
    case Shell::None:
        break;
    }
    navigate(startContext().lastMode == "prompter" ? QStringLiteral("/prompter")
                                                   : QStringLiteral("/app"));
}

void WindowContext::replace(const QString& address)
{
    if (!mayLeave([this, address] { replace(address); })) {
        return;
    }
    show(m_router.replace(address.toStdString()));
}

void WindowContext::setDocumentTitle(const QString& title)
{
    setTitle(title);
}

StoredValue* WindowContext::watchStored(const QString& key, const QVariant& fallback)
{
    auto* value = new StoredValue(m_store, key.toStdString(), variantToJson(fallback));
    QQmlEngine::setObjectOwnership(value, QQmlEngine::JavaScriptOwnership);
    return value;
}

void WindowContext::reportFailure(const std::string& source, const std::string& message,
                                  const std::optional<std::string>& stack)
{
    if (m_failures != nullptr) {
        m_failures->record(source, stack ? message + ' ' + *stack : message);
    }
    if (m_hooks.onFailure) {
        m_hooks.onFailure(source, message, stack);
    }
}

void WindowContext::openExternal(const QUrl& url) const
{
    if (m_openExternal) {
        m_openExternal(url);
    }
}

void WindowContext::sendWindowEvent(const QString& name, const QVariantMap& detail)
{
    emit windowEvent(name, detail);
}

QUrl WindowContext::panelSource(Panel place) const
{
    switch (place) {
    case Panel::DeskAccount:
        return m_screens->panelOf(PanelPlace::DeskAccount);
    case Panel::DeskFeedback:
        return m_screens->panelOf(PanelPlace::DeskFeedback);
    case Panel::PrompterAccount:
        return m_screens->panelOf(PanelPlace::PrompterAccount);
    case Panel::PrompterFeedback:
        return m_screens->panelOf(PanelPlace::PrompterFeedback);
    case Panel::PrompterAccountStatus:
        return m_screens->panelOf(PanelPlace::PrompterAccountStatus);
    case Panel::DeskDevices:
        return m_screens->panelOf(PanelPlace::DeskDevices);
    case Panel::EditorDevices:
        return m_screens->panelOf(PanelPlace::EditorDevices);
    case Panel::PrompterDeskStatus:
        return m_screens->panelOf(PanelPlace::PrompterDeskStatus);
    case Panel::PrompterLinkNotes:
        return m_screens->panelOf(PanelPlace::PrompterLinkNotes);
    case Panel::PrompterPairedStatus:
        return m_screens->panelOf(PanelPlace::PrompterPairedStatus);
    case Panel::PrompterRecordControl:
        return m_screens->panelOf(PanelPlace::PrompterRecordControl);
    case Panel::PrompterScreenControl:
        return m_screens->panelOf(PanelPlace::PrompterScreenControl);
    case Panel::PrompterRecorderOverlay:
        return m_screens->panelOf(PanelPlace::PrompterRecorderOverlay);
    }
    return {};
}

void WindowContext::openWebsite(const QString& path) const
{
    if (m_hooks.onOpenWebsite) {
        m_hooks.onOpenWebsite(path.toStdString());
    }
}

void WindowContext::reportScreenFailure(const QString& message)
{
    m_failNextScreen = false;
    reportFailure("screen", message.toStdString());
    m_failureMessage = message;
    if (!m_failed) {
        m_failed = true;
        m_theme->setAlwaysDark(true);
        emit failedChanged();
    }
}

void WindowContext::reload()
{
    if (!mayLeave([this] { reload(); })) {
        return;
    }
    m_lifecycle->leave();
    m_devQueryReadFor = Shell::None;
    const bool wasFailed = m_failed;
    m_failed = false;
    m_failureMessage.clear();
    ++m_generation;
    show(m_router.replace(m_router.currentAddress()));
    emit generationChanged();
    if (wasFailed) {
        emit failedChanged();
    }
}

void WindowContext::goToStart()
{
    if (!mayLeave([this] { goToStart(); })) {
        return;
    }
    m_router.navigate("/");
    reload();
}

void WindowContext::openPrompterWindow()
{
    emit prompterWindowRequested(QStringLiteral("/prompter"));
}

void WindowContext::openPrompterWindowAt(const QString& address)
{
    emit prompterWindowRequested(address);
}

void WindowContext::openLink(const QString& url, bool newWindowTarget, int modifiers)
{
    const auto held = Qt::KeyboardModifiers(modifiers);
    switch (linkActionFor(url.toStdString(), newWindowTarget, held.testFlag(Qt::ControlModifier),
                          held.testFlag(Qt::ShiftModifier))) {
    case LinkAction::OpenExternal:
        if (m_openExternal) {
            m_openExternal(QUrl(url));
        }
        break;
    case LinkAction::Navigate:
        navigate(url);
        break;
    case LinkAction::Ignore:
        break;
    }
}

void WindowContext::dismissStoreNotice()
{
    if (!m_storeNotice.isEmpty()) {
        m_storeNotice.clear();
        emit storeNoticeChanged();
    }
}

bool WindowContext::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window && !mayLeave([window = QPointer<QWindow>(window)] {
                if (window) {
                    window->close();
                }
            })) {
            event->ignore();
            return true;
        }
    }
    // The mouse's own back and forward buttons follow the window's history.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::BackButton) {
            back();
            return true;
        }
        if (mouse->button() == Qt::ForwardButton) {
            forward();
            return true;
        }
    }
    if (event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const Shell shell = route().match.shell;
    if (isShortcut(key, Qt::Key_D) && (shell == Shell::Desk || shell == Shell::Prompter)) {
        m_dev->toggle();
        return true;
    }
    if (isShortcut(key, Qt::Key_P) && shell == Shell::Desk) {
        openPrompterWindow();
        return true;
    }
    const Qt::KeyboardModifiers held = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier |
                                                           Qt::AltModifier | Qt::MetaModifier);
    // A page that only says what is coming has nothing else for Escape to do.
    if (held == Qt::NoModifier && key->key() == Qt::Key_Escape && !comingSoonHeading().isEmpty()) {
        leaveScreen();
        return true;
    }
    if (held == Qt::AltModifier && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
        if (key->key() == Qt::Key_Left) {
            back();
        } else {
            forward();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tellwave
