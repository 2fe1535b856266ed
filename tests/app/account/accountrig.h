#pragma once

// One window's account session over a store of its own, pointed at a service of the test's, with
// what it opens in the browser and the window events it raises written down.

#include "../store/fakekeyvaluefile.h"
#include "account/accountsession.h"
#include "store/storehub.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace tellwave::testing {

inline AccountSettings settingsFor(const QString& apiOrigin, int timeoutMs = 5000)
{
    AccountSettings settings;
    settings.apiOrigin = apiOrigin;
    settings.webOrigin = QStringLiteral("https://web.tellwave.test");
    settings.requestTimeoutMs = timeoutMs;
    settings.providerWaitMs = 10000;
    return settings;
}

/// A store hub in memory whose windows hear each other, as windows of one process do.
struct MemoryStores {
    std::shared_ptr<FakeKeyValueFile> file = std::make_shared<FakeKeyValueFile>();
    std::shared_ptr<StoreHub> hub =
        std::make_shared<StoreHub>(file, nullptr, [](std::function<void()> task) {
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
        });
};

struct SessionRig {
    explicit SessionRig(const AccountSettings& settings,
                        std::shared_ptr<LocalStore> windowStore = {})
        : store(windowStore ? std::move(windowStore) : stores.hub->openWindow())
    {
        AccountSession::Setup setup;
        setup.store = store;
        setup.settings = settings;
        setup.network = &network;
        setup.openExternal = [this](const QUrl& url) { opened << url; };
        setup.windowEvent = [this](const QString& name) { events << name; };
        setup.path = [this] { return path; };
        session = std::make_unique<AccountSession>(std::move(setup));
    }

    MemoryStores stores;
    std::shared_ptr<LocalStore> store;
    QNetworkAccessManager network;
    QList<QUrl> opened;
    QStringList events;
    std::string path = "/prompter/settings";
    std::unique_ptr<AccountSession> session;
};

} // namespace tellwave::testing
