/*
 * Builds the desktop program's shared services once, then runs one main window. The constructor
 * opens the SQLite key-value file and a local-socket bus next to it, puts them behind a StoreHub,
 * registers a LinkChannelHub for links between processes over the same bus, and creates the
 * failure log, the fonts and the WindowManager; a store or bus that fails to start is reported,
 * and the program goes on without it. run either passes a link's address to a program already
 * running and ends, or opens the main window and then saves a snapshot, or opens the door, starts
 * the update check and runs the event loop until the window is destroyed. The destructor releases
 * these in an order that respects how they depend on one another.
 */
#include "desktophost.h"

#include "link/linkchannelhub.h"
#include "link/processlinkchannels.h"
#include "programdoor.h"
#include "shell/failurelog.h"
#include "shell/windowcontext.h"
#include "store/localsocketstorebus.h"
#include "store/sqlitekeyvaluefile.h"
#include "store/storehub.h"
#include "system/appfolders.h"
#include "system/appidentity.h"
#include "system/fonts.h"
#include "system/systemclock.h"
#include "updates/updaterunner.h"
#include "updates/windowupdatefront.h"
#include "windowmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace tellwave {

namespace {

// Long enough for the software renderer's first frame on a loaded machine.
constexpr int kFirstFrameTimeoutMs = 10000;

// Only the exact texts "light" and "dark" choose a scheme; anything else, the empty text included,
// follows the system.
Theme::Scheme schemeFor(const std::string& name)
{
    if (name == "light") {
        return Theme::Scheme::Light;
    }
    if (name == "dark") {
        return Theme::Scheme::Dark;
    }
    return Theme::Scheme::System;
}

} // namespace

DesktopHost::DesktopHost(HostOptions options)
    : m_options(std::move(options))
{
    // The bus folder and the door are derived from this path, so processes using the same store
    // file meet on the same sockets.
    const QString storeFile =
        dataFolder() + QLatin1Char('/') + QLatin1String(identity::kStoreFileName);
    auto file = std::make_shared<SqliteKeyValueFile>(storeFile.toStdString());
    if (!file->isOpen()) {
        // The window still works: every value lives in its cache, as with a full store.
        std::fprintf(stderr, "tellwave: the local store is unavailable: %s\n",
                     file->openError().c_str());
    }
    const QString busFolder = storeBusFolder(storeFile);
    m_doorPath = busFolder + QStringLiteral("/door");
    auto bus = std::make_shared<LocalSocketStoreBus>(busFolder);
    QString busError;
    // A bus that cannot start is only reported; this window keeps working on its own.
    if (!bus->start(&busError)) {
        std::fprintf(stderr, "tellwave: other windows will not hear of changes: %s\n",
                     qPrintable(busError));
    }
    // Tasks from the hub and the link channels are queued on the application's event loop with a
    // zero-delay timer, so they run later on the main thread rather than inside the caller.
    const auto post = [](std::function<void()> task) {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
    };
    m_hub = std::make_shared<StoreHub>(file, bus, post);
    // The links of this program's other processes ride the store's sockets.
    m_linkChannels = std::make_shared<LinkChannelHub>(post, bus);
    // The channel hub is registered for the whole process; the destructor clears this before the
    // hub is dropped.
    setProcessLinkChannels(m_linkChannels);
    m_failures = std::make_unique<FailureLog>([] { return nowMs(); });
    loadEmbeddedFonts();
    WindowManager::Options windowOptions;
    windowOptions.scheme = schemeFor(m_options.colorScheme);
    windowOptions.failFirstScreen = m_options.simulateScreenFailure;
    // The window manager holds the failure log by reference; m_failures is declared before
    // m_windows, so it is destroyed after it.
    m_windows = std::make_unique<WindowManager>(m_hub, *m_failures, windowOptions);
}

// Updates go first because their front is tied to the main window, then the door and the windows.
// The process-wide link channels are cleared before the channel hub is released.
DesktopHost::~DesktopHost()
{
    m_updates.reset();
    m_door.reset();
    m_windows.reset();
    setProcessLinkChannels({});
    m_linkChannels.reset();
}

int DesktopHost::run()
{
    const QString address = QString::fromStdString(m_options.route);
    // Only a start from a link with no snapshot is handed over. If a running program takes the
    // address, this process ends at once with status 0; otherwise it opens its own window.
    if (m_options.fromLink && m_options.snapshot.empty() &&
        ProgramDoor::handOver(m_doorPath, address)) {
        return 0;
    }
    QString error;
    QQuickWindow* window = m_windows->openWindow(address, &error);
    if (!window) {
        throw std::runtime_error(error.toStdString());
    }
    window->setObjectName(QStringLiteral("main"));
    // A width above zero sets the size, with the height taken as given.
    if (m_options.width > 0) {
        window->resize(m_options.width, m_options.height);
    }
    if (!m_options.snapshot.empty()) {
        // A snapshot run ends here, before the door, the updates and the event loop.
        return snapshot(window);
    }
    if (m_options.reportFirstFrame) {
        // Frames are swapped on the render thread; several may be queued before the first
        // notice runs here.
        auto reported = std::make_shared<bool>(false);
        // The flag is shared with the lambda, and exchange sets it on the first call, so
        // "first-frame" is printed once even when several swaps are queued.
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [reported] {
            if (!std::exchange(*reported, true)) {
                std::fputs("first-frame\n", stdout);
                std::fflush(stdout);
            }
        });
    }
    // Links the browser opens later (`tellwave://handoff?code=…`) come here through the door.
    m_door = std::make_unique<ProgramDoor>(m_doorPath);
    // Addresses reach this window only when the door opens. Each one is navigated in the main
    // window's context, and the window is brought to the front.
    if (m_door->open()) {
        QObject::connect(m_door.get(), &ProgramDoor::addressReceived, window,
                         [this, window](const QString& received) {
                             if (WindowContext* context = m_windows->contextOf(window)) {
                                 context->navigate(received);
                             }
                             window->show();
                             window->raise();
                             window->requestActivate();
                         });
    }
    // Starts the update check here; the event loop below does not wait for it.
    startUpdates(window);
    // Closing the main window ends the program, prompter windows included.
    QObject::connect(window, &QObject::destroyed, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    window->show();
    // Returns once quit is called, when the main window is destroyed or after an update has
    // started its program.
    return QCoreApplication::exec();
}

// Once per start, in the background: the window opens without waiting for the service.
void DesktopHost::startUpdates(QQuickWindow* window)
{
    // The front's launch callback starts the given program detached and quits this one only if the
    // start succeeded; if it failed, the failure is printed and the program keeps running.
    auto front = std::make_unique<WindowUpdateFront>(
        window, m_windows->contextOf(window), m_windows->engine(), [](const QString& program) {
            if (!QProcess::startDetached(program, {})) {
                std::fprintf(stderr, "tellwave: cannot start %s\n", qPrintable(program));
                return;
            }
            QCoreApplication::quit();
        });
    m_updates = std::make_unique<UpdateRunner>(UpdateSettings::fromEnvironment(), std::move(front));
    m_updates->start();
}

int DesktopHost::snapshot(QQuickWindow* window)
{
    // Waits for the first swapped frame or for the timeout, whichever comes first; after a timeout
    // the window is still grabbed.
    QEventLoop drawn;
    QObject::connect(window, &QQuickWindow::frameSwapped, &drawn, &QEventLoop::quit);
    QTimer::singleShot(kFirstFrameTimeoutMs, &drawn, &QEventLoop::quit);
    window->show();
    drawn.exec();
    // Let screens that load in the first frame settle before the picture is taken.
    QCoreApplication::processEvents();
    const QImage image = window->grabWindow();
    const QString file = QString::fromStdString(m_options.snapshot);
    const QString folder = QFileInfo(file).absolutePath();
    // Returns 1 if the grab is empty, the folder cannot be made (mkpath also creates missing
    // parents) or the PNG cannot be written.
    if (image.isNull() || !QDir().mkpath(folder) || !image.save(file, "PNG")) {
        std::fprintf(stderr, "tellwave: cannot save the snapshot to %s\n", qPrintable(file));
        return 1;
    }
    const WindowContext* context = m_windows->contextOf(window);
    // The picture is already saved, but a screen that failed still makes the run return 1.
    if (context && context->failed()) {
        std::fprintf(stderr, "tellwave: the screen at %s failed: %s\n",
                     qPrintable(context->address()), qPrintable(context->failureMessage()));
        return 1;
    }
    return 0;
}

} // namespace tellwave
