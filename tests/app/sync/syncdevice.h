#pragma once

// One device's sync for the tests: a store of its own, the library that marks the outbox, the
// account session pointed at the test's service, a clock the test drives, and every request
// the sync makes written down.

#include "../account/accountrig.h"
#include "account/accountkeys.h"
#include "prompter/virtualclock.h"
#include "scripts/scriptlibrary.h"
#include "scripts/scriptskeys.h"
#include "sync/scriptsync.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace tellwave::testing {

/// A network access manager that remembers each request's method, path and JSON body.
class RecordingNetwork final : public QNetworkAccessManager {
public:
    struct Sent {
        std::string method;
        std::string path;
        nlohmann::json body;
    };
    std::vector<Sent> sent;

    [[nodiscard]] std::size_t count(const std::string& path) const
    {
        std::size_t n = 0;
        for (const Sent& s : sent) {
            n += s.path.rfind(path, 0) == 0 ? 1 : 0;
        }
        return n;
    }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override
    {
        Sent s;
        s.method = op == GetOperation ? "GET" : "POST";
        s.path = request.url().path().toStdString();
        if (request.url().hasQuery()) {
            s.path += "?" + request.url().query().toStdString();
        }
        if (outgoingData != nullptr) {
            s.body = nlohmann::json::parse(outgoingData->peek(outgoingData->size()).toStdString(),
                                           nullptr, false);
        }
        sent.push_back(std::move(s));
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    }
};

struct SyncDevice {
    explicit SyncDevice(const QString& origin)
    {
        AccountSession::Setup setup;
        setup.store = store;
        setup.settings = settingsFor(origin);
        setup.network = &network;
        setup.clock = [this] { return clock.now(); };
        account = std::make_unique<AccountSession>(std::move(setup));

        ScriptSync::Setup syncSetup;
        syncSetup.store = store;
        syncSetup.account = account.get();
        syncSetup.clock = &clock;
        syncSetup.deviceName = [] { return std::string("Test desk"); };
        syncSetup.networkDown = [this] { return networkDown; };
        sync = std::make_unique<ScriptSync>(std::move(syncSetup));

        ScriptLibrary::Setup librarySetup;
        librarySetup.store = store;
        librarySetup.sync = sync.get();
        librarySetup.now = [this] { return clock.now(); };
        library = std::make_unique<ScriptLibrary>(std::move(librarySetup));
    }

    /// Starts a run and waits for it (and its one follow-up) to end.
    [[nodiscard]] bool runAndWait()
    {
        sync->runNow();
        return settle();
    }
    /// Waits until no run is going.
    [[nodiscard]] bool settle() const
    {
        return QTest::qWaitFor([this] { return !sync->running(); }, 20000);
    }

    [[nodiscard]] nlohmann::json outbox() const
    {
        return store->readStored(accountkeys::kCloudOutbox);
    }
    [[nodiscard]] std::optional<Script> script(const std::string& id) const
    {
        return library->findScript(id);
    }
    [[nodiscard]] std::string statusText() const
    {
        return syncStatusText(account->syncStatus(), account->waitingChanges(), clock.now());
    }

    MemoryStores stores;
    std::shared_ptr<LocalStore> store = stores.hub->openWindow();
    RecordingNetwork network;
    VirtualClock clock;
    bool networkDown = false;
    std::unique_ptr<AccountSession> account;
    std::unique_ptr<ScriptSync> sync;
    std::unique_ptr<ScriptLibrary> library;
};

} // namespace tellwave::testing
