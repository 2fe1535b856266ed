#pragma once

#include "account/accountclient.h"
#include "account/accountrules.h"
#include "account/accountsettings.h"
#include "account/problemreports.h"
#include "account/syncstatus.h"
#include "store/localstore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QNetworkAccessManager;

namespace tellwave {

class WindowContext;

/// One window's account: the stored sign-in and its changes, the shared configuration, the
/// sign-in calls, sign-out, handoff, feedback, problem reports and the sync status that the
/// account's screens show. Every call goes through the window's `AccountClient`.
class AccountSession final : public QObject {
    Q_OBJECT

public:
    struct Setup {
        std::shared_ptr<LocalStore> store;
        AccountSettings settings;
        /// The process's own when null, so that a report outlives the window that sent it.
        QNetworkAccessManager* network = nullptr;
        /// Hands a page to the user's browser.
        std::function<void(const QUrl&)> openExternal;
        /// Raises a window event ("tellwave:auth") in this window.
        std::function<void(const QString&)> windowEvent;
        /// The path of the window's screen, for feedback and reports.
        std::function<std::string()> path;
        std::function<std::int64_t()> clock;
        bool nativeMobile = false;
    };
    /// Done with no failure, or with the failure to show.
    using Done = std::function<void(const std::optional<ServiceFailure>&)>;
    using ConfigDone = std::function<void(const ServiceConfig&)>;

    explicit AccountSession(Setup setup, QObject* parent = nullptr);
    /// The window's, as its slot makes it.
    explicit AccountSession(WindowContext& window);
    ~AccountSession() override;
    Q_DISABLE_COPY_MOVE(AccountSession)

    [[nodiscard]] std::optional<StoredSignIn> signIn() const;
    /// Writes `tellwave.auth` (null to sign out here) and raises "tellwave:auth".
    void storeSignIn(const std::optional<StoredSignIn>& signIn);
    /// Signs out here at once; the service is told afterwards, and its failures ignored.
    void signOut();

    /// The service's configuration: asked once per window and shared by every caller; a
    /// failure is forgotten (the next caller asks again) and answers no codes, no providers.
    void readConfig(QObject* receiver, ConfigDone done);

    void signUp(const QString& name, const QString& email, const QString& password,
                QObject* receiver, Done done);
    void signInWithPassword(const QString& email, const QString& password, QObject* receiver,
                            Done done);
    /// A six-digit code by email, to sign in or (`reset`) to choose a new password.
    void sendCode(const QString& email, bool reset, QObject* receiver, Done done);
    void signInWithCode(const QString& email, const QString& code, QObject* receiver, Done done);
    /// Sets the new password with the emailed code, then signs in with it.
    void resetPassword(const QString& email, const QString& code, const QString& password,
                       QObject* receiver, Done done);
    void signInWithProvider(const QString& provider, const QString& identityToken,
                            QObject* receiver, Done done);

    /// Signs in with a code the website made; `done(true)` once stored.
    void claimHandoff(const QString& code, QObject* receiver, std::function<void(bool)> done);
    /// Opens a page of the website in the browser, signed in when this window is.
    void openWebsite(const QString& path);

    void sendFeedback(const QString& message, const QString& email, const QString& device,
                      QObject* receiver, Done done);
    /// Sends a problem report unless this one was sent since the page loaded, or ten were.
    void reportProblem(const std::string& source, const std::string& message,
                       const std::optional<std::string>& stack);
    /// The window loaded its page again: problems are reported afresh.
    void pageLoaded() { m_reports.reset(); }

    [[nodiscard]] const SyncStatus& syncStatus() const { return m_sync; }
    /// The sync's own status, as it runs.
    void setSyncStatus(const SyncStatus& status);
    [[nodiscard]] std::size_t waitingChanges() const;
    /// What runs after each completed sign-in (the sync's run, once there is one).
    void setAfterSignIn(std::function<void()> run) { m_afterSignIn = std::move(run); }

    /// The window's request routine, for the account's other calls (the sync's).
    [[nodiscard]] AccountClient& client() const { return *m_client; }
    [[nodiscard]] std::int64_t now() const { return m_setup.clock(); }
    [[nodiscard]] bool nativeMobile() const { return m_setup.nativeMobile; }
    [[nodiscard]] const AccountSettings& settings() const { return m_setup.settings; }
    [[nodiscard]] QNetworkAccessManager& network() const { return *m_setup.network; }
    [[nodiscard]] const std::function<void(const QUrl&)>& openExternal() const
    {
        return m_setup.openExternal;
    }

signals:
    /// The stored sign-in changed, here or in another window.
    void signInChanged();
    /// The sync status or the number of changes waiting changed.
    void syncStatusChanged();

private:
    struct ConfigWaiter {
        QPointer<QObject> receiver;
        bool hasReceiver;
        ConfigDone done;
    };

    void complete(const ServiceResult& result, const Done& done);
    void callSignIn(const QString& path, nlohmann::json body, QObject* receiver, Done done);

    Setup m_setup;
    AccountClient* m_client;
    std::optional<ServiceConfig> m_config;
    bool m_configAsked = false;
    std::vector<ConfigWaiter> m_configWaiters;
    SyncStatus m_sync;
    ProblemReportGate m_reports;
    std::function<void()> m_afterSignIn;
    LocalStore::Unsubscribe m_authWatch;
    LocalStore::Unsubscribe m_outboxWatch;
};

/// The window's account session, shared by its screens.
[[nodiscard]] AccountSession& windowAccount(WindowContext& window);

} // namespace tellwave
