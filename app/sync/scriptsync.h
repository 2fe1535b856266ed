#pragma once

#include "account/syncstatus.h"
#include "prompter/sessionclock.h"
#include "scripts/iscriptsync.h"
#include "store/localstore.h"
#include "sync/pushrules.h"
#include "sync/syncschedule.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tellwave {

class AccountSession;
struct ServiceResult;

/// One window's script sync: the outbox the library marks, and runs that push it to the
/// account in batches and pull the account's changes into the desk's and the prompter's lists.
/// Editing never waits for it: every change is on the device before a run starts, and a failed
/// run leaves the outbox as it was for the next one.
class ScriptSync final : public QObject, public IScriptSync {
    Q_OBJECT

public:
    struct Setup {
        std::shared_ptr<LocalStore> store;
        /// The window's account: its sign-in, request routine and sync status.
        AccountSession* account = nullptr;
        /// Time and timers (the system's in a window; tests drive their own).
        ISessionClock* clock = nullptr;
        /// The desk identity's name, sent with every push.
        std::function<std::string()> deviceName;
        /// True when the platform reports no network.
        std::function<bool()> networkDown;
        /// True while the window is visible, for the periodic run.
        std::function<bool()> visible;
    };

    explicit ScriptSync(Setup setup, QObject* parent = nullptr);
    ~ScriptSync() override;
    Q_DISABLE_COPY_MOVE(ScriptSync)

    void scriptChanged(const std::string& id) override;
    void scriptDeleted(const Script& script) override;

    /// A run `delayMs` from now, replacing the one pending: a burst of edits gives one run.
    void schedule(std::int64_t delayMs = sync::kEditDelayMs);
    /// One run at a time: asked during a run, exactly one more follows it.
    void runNow();
    /// Once per window: a run now, then every 30 s while the window is visible.
    void start();
    /// The window gained focus, or the network came back.
    void wake() { runNow(); }
    /// The platform reports the network gone.
    void networkLost();

    [[nodiscard]] bool running() const { return m_schedule.running(); }

signals:
    /// A run ended, whatever its outcome.
    void runFinished();

private:
    void begin();
    void pushNext();
    void pull(std::int64_t cursor);
    void succeed();
    void fail(const ServiceResult& result);
    void finish();
    void setStatus(const SyncStatus& status) const;

    Setup m_setup;
    sync::SyncSchedule m_schedule;
    std::optional<ISessionClock::TimerId> m_pendingTimer;
    std::optional<ISessionClock::TimerId> m_visibleTimer;
    /// A change was refused in this run: the account's copy may lie behind the cursor, so the
    /// pull starts from the beginning.
    bool m_refused = false;
    /// The account this run works for.
    std::string m_runUser;
    /// Ids pushed in this run: each goes at most once per run.
    std::set<std::string> m_sentThisRun;
};

} // namespace tellwave
