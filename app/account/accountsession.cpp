/*
 * Holds one window's account state and makes every account-service call for it. Each call builds
 * an AccountClient::Request and sends it through the window's client. The sign-in calls share
 * callSignIn and complete, which store the sign-in from the answer, run the after-sign-in hook and
 * then report to the caller. The sign-in lives in the shared local store under the auth key, so it
 * is read afresh each time, and store changes to the auth and outbox keys become the session's
 * signals. Configuration requests are merged so that one request serves every caller waiting on
 * it.
 */
#include "account/accountsession.h"

#include "account/accountkeys.h"
#include "library/libraryrules.h"
#include "shell/windowcontext.h"
#include "system/systemclock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

#include <utility>

namespace tellwave {

namespace {

// One for the process, so that a problem report goes on after its window has closed.
QNetworkAccessManager& processNetwork()
{
    // The manager is parented to the application, and the QPointer turns null if the manager is
    // ever deleted, so the next call makes a fresh one instead of dereferencing a dead pointer.
    static QPointer<QNetworkAccessManager> network;
    if (network.isNull()) {
        network = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return *network;
}

// Each callback captures the window by reference, so it is valid only while the window exists;
// network stays null, which makes the constructor pick the process-wide manager.
AccountSession::Setup windowSetup(WindowContext& window)
{
    AccountSession::Setup setup;
    setup.store = window.sharedStore();
    setup.settings = AccountSettings::fromEnvironment();
    setup.openExternal = [&window](const QUrl& url) { window.openExternal(url); };
    setup.windowEvent = [&window](const QString& name) { window.sendWindowEvent(name); };
    setup.path = [&window] { return window.path().toStdString(); };
    setup.nativeMobile = window.nativeMobile();
    return setup;
}

std::string text(const QString& value)
{
    return value.toStdString();
}

} // namespace

AccountSession::AccountSession(Setup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{
    // Defaults fill in any part of the setup left empty (the process network, the system clock and
    // a root path), so the rest of the class calls them without checks.
    if (m_setup.network == nullptr) {
        m_setup.network = &processNetwork();
    }
    if (!m_setup.clock) {
        m_setup.clock = [] { return nowMs(); };
    }
    if (!m_setup.path) {
        m_setup.path = [] { return std::string("/"); };
    }
    // The client is a child of the session and is deleted with it; its refused callback captures
    // this, and the client's own QPointer check keeps that callback from running once the client
    // is gone.
    m_client = new AccountClient(
        *m_setup.network, m_setup.settings.apiOrigin, m_setup.store,
        m_setup.settings.requestTimeoutMs,
        [this](const std::string& refusedToken) {
            // Only the sign-in that was refused goes: a newer one made meanwhile stays.
            const auto current = signIn();
            // For example, if a 401 for token A arrives after the user has signed in again with
            // token B, current holds B and nothing is cleared.
            if (current && current->token == refusedToken) {
                storeSignIn(std::nullopt);
            }
        },
        this);
    // Any write to the auth key, this session's own storeSignIn included, emits signInChanged;
    // outbox writes emit syncStatusChanged, so the waiting-change count shown stays current.
    m_authWatch =
        m_setup.store->subscribeStored(accountkeys::kAuth, [this] { emit signInChanged(); });
    m_outboxWatch = m_setup.store->subscribeStored(accountkeys::kCloudOutbox,
                                                   [this] { emit syncStatusChanged(); });
}

AccountSession::AccountSession(WindowContext& window)
    : AccountSession(windowSetup(window))
{
    // A new load of the window's page counts its problems afresh.
    connect(&window, &WindowContext::generationChanged, this, [this] { pageLoaded(); });
}

AccountSession::~AccountSession()
{
    // Both subscriptions end here because their callbacks capture this and would otherwise run
    // against a destroyed session.
    m_authWatch();
    m_outboxWatch();
}

std::optional<StoredSignIn> AccountSession::signIn() const
{
    return readStoredSignIn(m_setup.store->readStored(accountkeys::kAuth));
}

// Signed out is stored as null instead of removing the key; the window event follows the write, so
// listeners that read the store on it already see the new value.
void AccountSession::storeSignIn(const std::optional<StoredSignIn>& signIn)
{
    m_setup.store->writeStored(accountkeys::kAuth,
                               signIn ? storedSignInToJson(*signIn) : nlohmann::json(nullptr));
    if (m_setup.windowEvent) {
        m_setup.windowEvent(QStringLiteral("tellwave:auth"));
    }
}

void AccountSession::signOut()
{
    // Read before clearing, because the sign-out request must carry this token as a Given token
    // and the store no longer has it afterwards.
    const auto current = signIn();
    storeSignIn(std::nullopt);
    // Clearing the sync status here stops the account's screens from showing the last run at once.
    setSyncStatus({});
    if (!current) {
        return;
    }
    AccountClient::Request request;
    request.path = QStringLiteral("/api/auth/sign-out");
    request.token = AccountClient::Token::Given;
    request.givenToken = current->token;
    // No receiver and no done: the answer is ignored, and because the token is Given, a 401 never
    // reaches the refused callback.
    m_client->send(request, nullptr, {});
}

void AccountSession::readConfig(QObject* receiver, ConfigDone done)
{
    // A cached configuration answers synchronously, inside this call, before readConfig returns.
    if (m_config) {
        done(*m_config);
        return;
    }
    // Every caller joins the waiting list, but only a caller arriving while no request is in
    // flight sends one, so three callers during one request share a single GET.
    m_configWaiters.push_back({receiver, receiver != nullptr, std::move(done)});
    if (m_configAsked) {
        return;
    }
    m_configAsked = true;
    AccountClient::Request request;
    request.method = "GET";
    request.path = QStringLiteral("/api/config");
    request.token = AccountClient::Token::None;
    m_client->send(request, this, [this](const ServiceResult& result) {
        // Cleared first so that a failed request lets the next caller ask again; on failure the
        // default-built config goes to the waiters and is not cached.
        m_configAsked = false;
        ServiceConfig config;
        if (result.ok()) {
            config = readServiceConfig(result.body, m_setup.nativeMobile);
            m_config = config;
        }
        // Callers may ask again from here: they start a new request with a list of their own.
        std::vector<ConfigWaiter> waiters = std::exchange(m_configWaiters, {});
        for (ConfigWaiter& waiter : waiters) {
            // Waiters that gave no receiver are always answered; one whose receiver has been
            // destroyed is skipped.
            if (!waiter.hasReceiver || !waiter.receiver.isNull()) {
                waiter.done(config);
            }
        }
    });
}

// A failure passes straight to done; an answer from which signInFromAnswer builds nothing becomes
// a service failure with the incomplete-sign-in text; only a complete sign-in is stored before the
// hook and done run.
void AccountSession::complete(const ServiceResult& result, const Done& done)
{
    if (!result.ok()) {
        done(result.failure);
        return;
    }
    const auto signIn = signInFromAnswer(result.body, result.authToken);
    if (!signIn) {
        done(ServiceFailure::service(std::string(accounttexts::kSignInIncomplete), 500, false));
        return;
    }
    storeSignIn(signIn);
    // The hook runs before done, so the work it starts is already under way when the caller learns
    // of the sign-in.
    if (m_afterSignIn) {
        m_afterSignIn();
    }
    done(std::nullopt);
}

void AccountSession::callSignIn(const QString& path, nlohmann::json body, QObject* receiver,
                                Done done)
{
    AccountClient::Request request;
    request.path = path;
    request.body = std::move(body);
    request.token = AccountClient::Token::None;
    m_client->send(request, receiver,
                   [self = QPointer(this), done = std::move(done)](const ServiceResult& result) {
                       if (!self.isNull()) {
                           self->complete(result, done);
                       }
                   });
}

void AccountSession::signUp(const QString& name, const QString& email, const QString& password,
                            QObject* receiver, Done done)
{
    // The name sent is whatever signUpName makes from both fields; the email is trimmed, but the
    // password is sent exactly as typed.
    callSignIn(QStringLiteral("/api/auth/sign-up/email"),
               {{"name", signUpName(text(name), text(email))},
                {"email", trimmed(text(email))},
                {"password", text(password)}},
               receiver, std::move(done));
}

void AccountSession::signInWithPassword(const QString& email, const QString& password,
                                        QObject* receiver, Done done)
{
    callSignIn(QStringLiteral("/api/auth/sign-in/email"),
               {{"email", trimmed(text(email))}, {"password", text(password)}}, receiver,
               std::move(done));
}

void AccountSession::sendCode(const QString& email, bool reset, QObject* receiver, Done done)
{
    AccountClient::Request request;
    request.path = QStringLiteral("/api/auth/email-otp/send-verification-otp");
    request.body = {{"email", trimmed(text(email))},
                    {"type", reset ? "forget-password" : "sign-in"}};
    request.token = AccountClient::Token::None;
    m_client->send(request, receiver,
                   [done = std::move(done)](const ServiceResult& result) { done(result.failure); });
}

void AccountSession::signInWithCode(const QString& email, const QString& code, QObject* receiver,
                                    Done done)
{
    callSignIn(QStringLiteral("/api/auth/sign-in/email-otp"),
               {{"email", trimmed(text(email))}, {"otp", trimmed(text(code))}}, receiver,
               std::move(done));
}

void AccountSession::resetPassword(const QString& email, const QString& code,
                                   const QString& password, QObject* receiver, Done done)
{
    AccountClient::Request request;
    request.path = QStringLiteral("/api/auth/email-otp/reset-password");
    request.body = {{"email", trimmed(text(email))},
                    {"otp", trimmed(text(code))},
                    {"password", text(password)}};
    request.token = AccountClient::Token::None;
    // This callback only runs while the receiver is alive, since the client drops answers for a
    // destroyed one; passing it on ties the follow-up sign-in's answer to the same receiver.
    const QPointer<QObject> target(receiver);
    m_client->send(request, receiver,
                   [self = QPointer(this), email, password, target,
                    done = std::move(done)](const ServiceResult& result) {
                       // A failed reset reaches done even when the session is gone; only the
                       // follow-up sign-in needs the session.
                       if (!result.ok()) {
                           done(result.failure);
                           return;
                       }
                       if (self.isNull()) {
                           return;
                       }
                       // The password just set is used at once, so success here means signed in,
                       // and a failure of this sign-in is what done reports.
                       self->signInWithPassword(email, password, target, done);
                   });
}

void AccountSession::signInWithProvider(const QString& provider, const QString& identityToken,
                                        QObject* receiver, Done done)
{
    callSignIn(QStringLiteral("/api/auth/sign-in/social"),
               {{"provider", text(provider)}, {"idToken", {{"token", text(identityToken)}}}},
               receiver, std::move(done));
}

void AccountSession::claimHandoff(const QString& code, QObject* receiver,
                                  std::function<void(bool)> done)
{
    AccountClient::Request request;
    request.path = QStringLiteral("/api/handoff/claim");
    request.body = {{"code", text(code)}};
    request.token = AccountClient::Token::None;
    m_client->send(request, receiver,
                   [self = QPointer(this), done = std::move(done)](const ServiceResult& result) {
                       // done(true) needs both a complete sign-in in the answer and a live session
                       // to store it in; a failure, an incomplete answer or a destroyed session
                       // each give false.
                       const auto signIn = result.ok()
                                               ? signInFromAnswer(result.body, result.authToken)
                                               : std::nullopt;
                       if (signIn && !self.isNull()) {
                           self->storeSignIn(signIn);
                       }
                       done(signIn.has_value() && !self.isNull());
                   });
}

void AccountSession::openWebsite(const QString& path)
{
    const std::string origin = text(m_setup.settings.webOrigin);
    const std::string page = text(path);
    const auto open = [this](const std::string& address) {
        if (m_setup.openExternal) {
            m_setup.openExternal(QUrl(QString::fromStdString(address)));
        }
    };
    // Signed out, the page opens at once, without asking the service for a handoff code.
    if (!signIn()) {
        open(websiteAddress(origin, page, false, std::nullopt));
        return;
    }
    // The request goes as the default POST with the stored token; the page opens whatever the
    // answer, and a failure or an answer without a string code simply passes no code.
    AccountClient::Request request;
    request.path = QStringLiteral("/api/handoff");
    m_client->send(request, this, [origin, page, open](const ServiceResult& result) {
        std::optional<std::string> code;
        if (result.ok()) {
            if (const auto found = result.body.find("code");
                found != result.body.end() && found->is_string()) {
                code = found->get<std::string>();
            }
        }
        open(websiteAddress(origin, page, true, code));
    });
}

void AccountSession::sendFeedback(const QString& message, const QString& email,
                                  const QString& device, QObject* receiver, Done done)
{
    AccountClient::Request request;
    request.path = QStringLiteral("/api/feedback");
    // m_setup.path is always set, by the window or by the constructor's default, so it is called
    // without a check.
    request.body = feedbackBody(text(message), text(email), m_setup.path(), text(device));
    // Signed in, the feedback carries the token; signed out it goes without one.
    m_client->send(request, receiver,
                   [done = std::move(done)](const ServiceResult& result) { done(result.failure); });
}

void AccountSession::reportProblem(const std::string& source, const std::string& message,
                                   const std::optional<std::string>& stack)
{
    if (!m_reports.admit(message, source)) {
        return;
    }
    // A token never leaves in a report, even when some error's text happened to hold it.
    const auto current = signIn();
    const std::string secret = current ? current->token : std::string();
    AccountClient::Request request;
    request.path = QStringLiteral("/api/report");
    // Reports carry no Authorization header, and both the message and the stack pass through
    // withoutSecret with the current token before they are put in the body.
    request.token = AccountClient::Token::None;
    request.body = problemReportBody(
        source, withoutSecret(message, secret),
        stack ? std::optional(withoutSecret(*stack, secret)) : std::nullopt, m_setup.path());
    // Sent with no receiver, so the answer is ignored and the report goes out even if the window
    // closes first; the network is the process's own unless the setup gave another.
    m_client->send(request, nullptr, {});
}

void AccountSession::setSyncStatus(const SyncStatus& status)
{
    m_sync = status;
    emit syncStatusChanged();
}

std::size_t AccountSession::waitingChanges() const
{
    const nlohmann::json outbox = m_setup.store->readStored(accountkeys::kCloudOutbox);
    // One per key of the outbox object; a stored value that is not an object counts as zero.
    return outbox.is_object() ? outbox.size() : 0;
}

AccountSession& windowAccount(WindowContext& window)
{
    return window.slot<AccountSession>();
}

} // namespace tellwave
