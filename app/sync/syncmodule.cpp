/*
 * Builds each window's ScriptSync and wires it in. SyncWindowServices fills the sync's Setup from
 * the window's store, account, platform and visibility, and registers the sync with the library
 * and the account's after-sign-in hook. It also turns window activation and network changes into
 * wake or networkLost calls. setupWindow only installs the shell hook that calls start.
 */
#include "sync/syncmodule.h"

#include "account/accountsession.h"
#include "link/linkidentities.h"
#include "scripts/scriptlibrary.h"
#include "scripts/scriptsmodule.h"
#include "shell/windowcontext.h"
#include "sync/scriptsync.h"
#include "sync/systemsyncclock.h"

#include <QNetworkInformation>

#include <memory>

namespace tellwave {

namespace {

/// The platform's word on the network; loaded once per process, absent where it has none.
QNetworkInformation* networkInformation()
{
    // A function-local static is initialized once, even under concurrent first calls, so the
    // backend is tried at most once per process and a failed load keeps returning null.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return loaded ? QNetworkInformation::instance() : nullptr;
}

} // namespace

/// The window's sync with its clock, attached to the window's library and account for as long
/// as the window lives.
class SyncWindowServices {
public:
    explicit SyncWindowServices(WindowContext& window)
        : m_library(windowLibrary(window))
        , m_account(windowAccount(window))
    {
        ScriptSync::Setup setup;
        setup.store = window.sharedStore();
        setup.account = &m_account;
        setup.clock = &m_clock;
        // The name is looked up on each call, so a renamed desk identity goes out with the next
        // push.
        setup.deviceName = [store = window.sharedStore(), platform = window.platform()] {
            return LinkIdentities(*store, platform).desk().name;
        };
        // Without a network backend this reports the network up, so no run is held back for it;
        // only Disconnected counts as down.
        setup.networkDown = [] {
            const QNetworkInformation* network = networkInformation();
            return network != nullptr &&
                   network->reachability() == QNetworkInformation::Reachability::Disconnected;
        };
        setup.visible = [&window] { return !window.windowHidden(); };
        m_sync = std::make_unique<ScriptSync>(std::move(setup));
        m_library->setSync(m_sync.get());
        m_account.setAfterSignIn([sync = m_sync.get()] { sync->runNow(); });

        ScriptSync* sync = m_sync.get();
        QObject::connect(&window, &WindowContext::activated, sync, [sync] { sync->wake(); });
        if (QNetworkInformation* network = networkInformation()) {
            QObject::connect(network, &QNetworkInformation::reachabilityChanged, sync,
                             [sync](QNetworkInformation::Reachability reachability) {
                                 // Only Online and Disconnected act; other reachability values,
                                 // such as Local or Unknown, leave the sync alone.
                                 if (reachability == QNetworkInformation::Reachability::Online) {
                                     sync->wake();
                                 } else if (reachability ==
                                            QNetworkInformation::Reachability::Disconnected) {
                                     sync->networkLost();
                                 }
                             });
        }
    }

    // The body runs before the members are destroyed, so neither the library nor the account can
    // reach the ScriptSync while it is torn down.
    ~SyncWindowServices()
    {
        m_library->setSync(nullptr);
        m_account.setAfterSignIn({});
    }

    SyncWindowServices(const SyncWindowServices&) = delete;
    SyncWindowServices& operator=(const SyncWindowServices&) = delete;
    SyncWindowServices(SyncWindowServices&&) = delete;
    SyncWindowServices& operator=(SyncWindowServices&&) = delete;

    [[nodiscard]] ScriptSync& sync() { return *m_sync; }

private:
    std::shared_ptr<ScriptLibrary> m_library;
    AccountSession& m_account;
    SystemSyncClock m_clock;
    // Declared last, so it is destroyed first, while the clock its timers run on still exists.
    std::unique_ptr<ScriptSync> m_sync;
};

void SyncModule::setupWindow(WindowContext& window)
{
    window.shellHooks().onStartSyncLoop = [&window] { windowSync(window).start(); };
}

ScriptSync& windowSync(WindowContext& window)
{
    return window.slot<SyncWindowServices>().sync();
}

} // namespace tellwave
