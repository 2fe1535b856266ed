/*
 * Keeps the device's scripts in step with the account service. A local edit or delete is marked in
 * the stored outbox and a run is scheduled. A run (begin) checks sign-in and network, and starts
 * the device over when the stored meta belongs to another user. It then pushes the outbox in
 * batches (pushNext), and after that pulls pages from the stored cursor (pull), merging them into
 * the desk scripts, prompter scripts and folders. Every started run ends in finish, mostly through
 * succeed or fail, which set the account's status. m_schedule decides whether a run may begin
 * (requestRun) and whether another should follow (finishRun).
 */
#include "sync/scriptsync.h"

#include "account/accountclient.h"
#include "account/accountkeys.h"
#include "account/accountsession.h"
#include "scripts/scriptskeys.h"
#include "sync/outbox.h"
#include "sync/pullrules.h"

#include <QPointer>
#include <QTimer>

#include <set>
#include <utility>

namespace tellwave {

namespace {

using Json = nlohmann::json;

// The answer could not be read: the run fails as any other service failure, and retries.
constexpr std::string_view kUnreadableAnswer = "Request failed (unreadable answer)";

} // namespace

ScriptSync::ScriptSync(Setup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{}

// Both timers' callbacks capture this, so they are stopped before the object goes.
ScriptSync::~ScriptSync()
{
    if (m_pendingTimer) {
        m_setup.clock->stopTimer(*m_pendingTimer);
    }
    if (m_visibleTimer) {
        m_setup.clock->stopTimer(*m_visibleTimer);
    }
}

void ScriptSync::scriptChanged(const std::string& id)
{
    // The outbox is written before scheduling, so the coming run sees the change.
    m_setup.store->writeStored(accountkeys::kCloudOutbox,
                               [&id](const Json& outbox) { return sync::markChanged(outbox, id); });
    schedule();
}

void ScriptSync::scriptDeleted(const Script& script)
{
    m_setup.store->writeStored(accountkeys::kCloudOutbox, [&script](const Json& outbox) {
        return sync::markDeleted(outbox, script);
    });
    schedule();
}

void ScriptSync::schedule(std::int64_t delayMs)
{
    // Stopping the old timer keeps at most one pending timer; each call restarts the delay from
    // now.
    if (m_pendingTimer) {
        m_setup.clock->stopTimer(*m_pendingTimer);
    }
    m_schedule.schedule(m_setup.clock->now(), delayMs);
    m_pendingTimer = m_setup.clock->startTimer(delayMs, false, [this] {
        m_pendingTimer.reset();
        // Every schedule restarts this one timer, so when it fires its moment has come, even
        // if the system's timer woke a little before it.
        if (const auto due = m_schedule.pending()) {
            (void)m_schedule.takeDue(*due);
        }
        runNow();
    });
}

void ScriptSync::runNow()
{
    // begin runs only when m_schedule grants the run.
    if (m_schedule.requestRun()) {
        begin();
    }
}

void ScriptSync::start()
{
    // A second start does nothing while the interval timer exists.
    if (m_visibleTimer) {
        return;
    }
    m_visibleTimer = m_setup.clock->startTimer(sync::kVisibleIntervalMs, true, [this] {
        // It runs when no visibility check is set, or when the check reports visible.
        if (!m_setup.visible || m_setup.visible()) {
            runNow();
        }
    });
    runNow();
}

void ScriptSync::networkLost()
{
    // Only the state changes; the rest of the current status is kept.
    SyncStatus status = m_setup.account->syncStatus();
    status.state = SyncStatus::State::offline;
    setStatus(status);
}

void ScriptSync::begin()
{
    // Per-run state: the refusal flag and the ids already sent in this run.
    m_refused = false;
    m_sentThisRun.clear();
    const auto signIn = m_setup.account->signIn();
    // Not signed in: the run ends without touching the status.
    if (!signIn) {
        finish();
        return;
    }
    if (m_setup.networkDown && m_setup.networkDown()) {
        networkLost();
        finish();
        return;
    }
    m_runUser = signIn->user.id;
    SyncStatus status = m_setup.account->syncStatus();
    status.state = SyncStatus::State::syncing;
    status.error.reset();
    setStatus(status);

    LocalStore& store = *m_setup.store;
    const auto meta = sync::readMeta(store.readStored(accountkeys::kCloudMeta));
    if (!meta || meta->userId != signIn->user.id) {
        // This device's data now belongs to this account: every script goes up as new, and the
        // account's scripts come down from the beginning.
        Json outbox;
        store.writeStored(scriptskeys::kDeskScripts, [&outbox](const Json& scripts) {
            sync::StartOver over = sync::startOver(scripts);
            outbox = std::move(over.outbox);
            return std::move(over.scripts);
        });
        // The outbox is replaced outright, and the cursor starts at 0.
        store.writeStored(accountkeys::kCloudOutbox, outbox);
        store.writeStored(accountkeys::kCloudMeta, sync::metaToJson({signIn->user.id, 0}));
    }
    pushNext();
}

void ScriptSync::pushNext()
{
    LocalStore& store = *m_setup.store;
    // Passing m_sentThisRun keeps later batches of this run from sending the same scripts again.
    auto batch = std::make_shared<sync::PushBatch>(sync::buildPush(
        store.readStored(accountkeys::kCloudOutbox), store.readStored(scriptskeys::kDeskScripts),
        m_setup.clock->now(), sync::kPushBatchSize, m_sentThisRun));
    for (const auto& [id, how] : batch->sent) {
        m_sentThisRun.insert(id);
    }
    if (batch->changes.empty()) {
        const auto meta = sync::readMeta(store.readStored(accountkeys::kCloudMeta));
        if (!meta) {
            succeed();
            return;
        }
        // Any refusal during this run pulls from 0 instead of the stored cursor.
        pull(m_refused ? 0 : meta->cursor);
        return;
    }
    AccountClient::Request request;
    request.path = QStringLiteral("/api/sync/push");
    request.body = {{"deviceName", m_setup.deviceName ? m_setup.deviceName() : std::string()},
                    {"changes", batch->changes}};
    // The shared batch stays alive until the answer arrives; this is passed as the request's
    // context.
    m_setup.account->client().send(request, this, [this, batch](const ServiceResult& result) {
        if (!result.ok()) {
            fail(result);
            return;
        }
        const auto results = sync::readPushResults(result.body);
        if (!results) {
            ServiceResult unreadable;
            unreadable.failure =
                ServiceFailure::service(std::string(kUnreadableAnswer), result.status, false);
            fail(unreadable);
            return;
        }
        for (const sync::PushResult& answer : *results) {
            // m_refused accumulates across every batch of the run.
            m_refused = m_refused || !answer.accepted;
        }
        // Both lists are read again here: what was typed or queued during the push stays.
        LocalStore& store = *m_setup.store;
        const Json scripts =
            store.writeStored(scriptskeys::kDeskScripts, [&results](const Json& current) {
                return sync::applyVersions(current, *results);
            });
        store.writeStored(accountkeys::kCloudOutbox, [&](const Json& outbox) {
            // Settling uses the scripts just updated with the service's versions.
            return sync::settleOutbox(outbox, scripts, *batch, *results);
        });
        if (batch->more) {
            pushNext();
            return;
        }
        const auto meta = sync::readMeta(store.readStored(accountkeys::kCloudMeta));
        if (!meta) {
            succeed();
            return;
        }
        pull(m_refused ? 0 : meta->cursor);
    });
}

void ScriptSync::pull(std::int64_t cursor)
{
    AccountClient::Request request;
    request.method = "GET";
    // For example, cursor 0 asks for "/api/sync/pull?since=0".
    request.path = QStringLiteral("/api/sync/pull?since=") + QString::number(cursor);
    m_setup.account->client().send(request, this, [this, cursor](const ServiceResult& result) {
        if (!result.ok()) {
            fail(result);
            return;
        }
        const auto page = sync::readPullPage(result.body);
        if (!page) {
            ServiceResult unreadable;
            unreadable.failure =
                ServiceFailure::service(std::string(kUnreadableAnswer), result.status, false);
            fail(unreadable);
            return;
        }
        LocalStore& store = *m_setup.store;
        if (!page->scripts.empty()) {
            // Ids with an outbox entry are passed to the desk merge; the prompter merge gets no
            // such set.
            std::set<std::string> queued;
            const Json outbox = store.readStored(accountkeys::kCloudOutbox);
            if (outbox.is_object()) {
                for (auto it = outbox.begin(); it != outbox.end(); ++it) {
                    queued.insert(it.key());
                }
            }
            store.writeStored(scriptskeys::kDeskScripts, [&](const Json& current) {
                return sync::mergePulled(current, page->scripts, queued);
            });
            store.writeStored(scriptskeys::kPrompterScripts, [&](const Json& current) {
                return sync::mergePulled(current, page->scripts);
            });
            const auto folders =
                sync::addPulledFolders(store.readStored(scriptskeys::kDeskFolders), page->scripts);
            // Folders are written only when addPulledFolders returns a value.
            if (folders) {
                store.writeStored(scriptskeys::kDeskFolders, *folders);
            }
        }
        const auto meta = sync::readMeta(store.readStored(accountkeys::kCloudMeta));
        if (!meta || meta->userId != m_runUser) {
            // Another window started the device over for another account meanwhile: this
            // account's cursor is not that one's.
            succeed();
            return;
        }
        // The cursor is saved after each page, so a later failure leaves the pages already merged
        // counted.
        store.writeStored(accountkeys::kCloudMeta, sync::metaToJson({meta->userId, page->cursor}));
        // A page that moves the cursor nowhere ends the pull, so a confused answer cannot keep
        // the run asking for ever.
        if (page->more && page->cursor > cursor) {
            // Example: asked since 40, a page with more set and cursor 75 leads to a pull since
            // 75.
            pull(page->cursor);
            return;
        }
        succeed();
    });
}

void ScriptSync::succeed()
{
    // A fresh status clears any earlier error.
    SyncStatus status;
    status.state = SyncStatus::State::idle;
    status.lastSyncedAt = m_setup.clock->now();
    setStatus(status);
    finish();
}

void ScriptSync::fail(const ServiceResult& result)
{
    SyncStatus status = m_setup.account->syncStatus();
    const ServiceFailure& failure = *result.failure;
    // Network failures show offline with the can't-reach text; other failures show the service's
    // message, or a generic one when it is empty.
    if (failure.kind == ServiceFailure::Kind::network) {
        status.state = SyncStatus::State::offline;
        status.error = std::string(accounttexts::kCantReach);
    } else if (failure.status == 401) {
        // The request routine has signed this device out already; nothing to tell the user.
        status.state = SyncStatus::State::idle;
        status.error.reset();
    } else {
        status.state = SyncStatus::State::error;
        status.error =
            failure.message.empty() ? std::string(accounttexts::kSomethingWrong) : failure.message;
    }
    setStatus(status);
    finish();
}

void ScriptSync::finish()
{
    emit runFinished();
    // finishRun is told the run ended and returns true when another run should follow.
    if (m_schedule.finishRun()) {
        // On the next turn, so a run never nests inside the one that just ended.
        QTimer::singleShot(0, this, [this] { begin(); });
    }
}

void ScriptSync::setStatus(const SyncStatus& status) const
{
    m_setup.account->setSyncStatus(status);
}

} // namespace tellwave
