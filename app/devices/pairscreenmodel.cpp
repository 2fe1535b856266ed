/*
 * Drives the device side of pairing with a desk. Digits arrive through setDigits or the window's
 * `code` query, and tryCode first claims the code at the account service. When the claim brings no
 * desk or no sign-in, it falls back to a pair-request over the prompter link. On the claim path
 * the state goes straight from Looking to Done. On the link path a pair-offer moves Looking or
 * NotFound to Confirm, confirm() stores the pairing and answers, and the desk's pair-done ends it.
 * Both paths write the pairing under the tab pairing key and open the prompter after a short
 * pause. The unsubscribe list holds the bus and store subscriptions, released on reattach and in
 * the destructor.
 */
#include "devices/pairscreenmodel.h"

#include "account/accountrules.h"
#include "account/accountsession.h"
#include "devices/devicelinks.h"
#include "link/linkkeys.h"
#include "link/pairingrules.h"
#include "link/trustlists.h"
#include "link/windowlink.h"
#include "shell/windowcontext.h"
#include "store/localstore.h"
#include "util/storedjson.h"

#include <QTimer>

namespace tellwave {

namespace {

// How long a device waits for a desk to answer its request before it says none was found.
constexpr int kNotFoundMs = 3000;
// How long "Paired" shows before the prompter home.
constexpr int kDoneMs = 1200;

} // namespace

PairScreenModel::PairScreenModel(QObject* parent)
    : QObject(parent)
{
    // A late timeout changes nothing unless still Looking: an offer moves the state to Confirm and
    // cancel moves it to Enter, so the timer is harmless even when it was not stopped.
    m_notFound.setSingleShot(true);
    m_notFound.setInterval(kNotFoundMs);
    connect(&m_notFound, &QTimer::timeout, this, [this] {
        if (m_state == State::Looking) {
            setState(State::NotFound);
        }
    });
}

PairScreenModel::~PairScreenModel()
{
    // Each entry removes a callback that captures `this`; without this the bus or the store could
    // call into a destroyed model.
    for (const auto& unsubscribe : m_unsubscribe) {
        unsubscribe();
    }
}

void PairScreenModel::setCtx(WindowContext* ctx)
{
    // The same context again returns early, so its code query is not tried a second time.
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    if (ctx) {
        Setup setup;
        setup.links = &windowLinks(*ctx);
        setup.account = &windowAccount(*ctx);
        // Navigation runs later from a timer, so the guarded pointer lets it do nothing once the
        // window is gone.
        QPointer<WindowContext> window = ctx;
        setup.navigate = [window](const QString& address) {
            if (window) {
                window->navigate(address);
            }
        };
        // Attach must come first: tryCode returns at once while `m_setup.links` is null.
        attach(std::move(setup));
        // Opened from the pairing window's QR code.
        openWithCode(ctx->query().value(QStringLiteral("code")).toString());
    }
    // A null context only clears `m_ctx`; the setup from the previous context stays attached.
    emit ctxChanged();
}

void PairScreenModel::attach(Setup setup)
{
    // Old subscriptions go before the setup is replaced, so a previous link's messages no longer
    // reach onMessage.
    for (const auto& unsubscribe : m_unsubscribe) {
        unsubscribe();
    }
    m_unsubscribe.clear();
    m_setup = std::move(setup);
    if (m_setup.links) {
        WindowLink& link = m_setup.links->prompterLink();
        m_unsubscribe.push_back(
            link.bus().on([this](const nlohmann::json& message) { onMessage(message); }));
        // Another window writing the pairing re-emits changed, so pairedDeskName is read again.
        m_unsubscribe.push_back(m_setup.links->store().subscribeStored(linkkeys::kTabPairing,
                                                                       [this] { emit changed(); }));
    }
    emit changed();
}

QString PairScreenModel::pairedDeskName() const
{
    if (!m_setup.links) {
        return {};
    }
    // Read from the store on each call rather than cached, so it follows writes made by any
    // window.
    const auto pairing = readPairing(m_setup.links->store().readStored(linkkeys::kTabPairing));
    return pairing ? QString::fromStdString(pairing->deskName) : QString();
}

QString PairScreenModel::deviceKind() const
{
    // "tablet" is what the screen shows before any setup is attached.
    return m_setup.links ? QString::fromStdString(m_setup.links->deviceIdentity().kind)
                         : QStringLiteral("tablet");
}

void PairScreenModel::setDigits(const QString& text)
{
    // Non-digits are dropped and only the first six digits are kept: "12-34 5678" gives "123456".
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < 6) {
            digits += c;
        }
    }
    // Unchanged digits emit nothing and do not try the code again.
    if (digits == m_digits) {
        return;
    }
    m_digits = digits;
    emit changed();
    if (m_digits.size() == 6) {
        tryCode(m_digits);
    }
}

void PairScreenModel::openWithCode(const QString& code)
{
    // Anything isPairingCode rejects leaves the digits and state untouched.
    if (isPairingCode(code.toStdString())) {
        m_digits = code;
        emit changed();
        tryCode(code);
    }
}

void PairScreenModel::tryCode(const QString& code)
{
    if (!m_setup.links || !isPairingCode(code.toStdString())) {
        return;
    }
    // The same code while Looking or Confirm is already in flight; after NotFound or Done the same
    // code is tried again.
    if (code == m_trying && (m_state == State::Looking || m_state == State::Confirm)) {
        return;
    }
    m_trying = code;
    setState(State::Looking);
    // Without an account session, only the link handshake is used.
    if (!m_setup.account) {
        requestOverLink(code);
        return;
    }
    // Each claim gets a number; the reply of an older claim is dropped once a newer tryCode has
    // started.
    const int claim = ++m_claim;
    AccountClient::Request call;
    call.path = QStringLiteral("/api/pair/claim");
    call.body = {{"code", code.toStdString()}};
    call.token = AccountClient::Token::None;
    m_setup.account->client().send(call, this, [this, claim, code](const ServiceResult& result) {
        // A reply is also dropped once the user cancelled or the link path moved the state on.
        if (claim != m_claim || m_state != State::Looking) {
            return;
        }
        const auto desk = result.body.find("desk");
        const std::string deskId = desk != result.body.end() ? textField(*desk, "id") : "";
        const auto signIn =
            result.ok() ? signInFromAnswer(result.body, result.authToken) : std::nullopt;
        // A failed call, a missing desk id or no sign-in all fall back to the link request, so
        // pairing can still go over the local link.
        if (deskId.empty() || !signIn) {
            requestOverLink(code);
            return;
        }
        // The claim signed this device in to the desk's account; they meet over the relay.
        m_setup.account->storeSignIn(*signIn);
        m_deskId = QString::fromStdString(deskId);
        m_deskName = QString::fromStdString(textField(*desk, "name"));
        m_setup.links->store().writeStored(linkkeys::kTabPairing,
                                           pairingToJson({deskId, m_deskName.toStdString(), 0}));
        setState(State::Done);
        finishIn(kDoneMs);
    });
}

// Each request restarts the 3000 ms wait, after which Looking turns to NotFound unless an offer
// arrives.
void PairScreenModel::requestOverLink(const QString& code)
{
    const DeviceIdentity self = m_setup.links->deviceIdentity();
    m_setup.links->prompterLink().sendRaw({{"type", "pair-request"},
                                           {"code", code.toStdString()},
                                           {"device", deviceIdentityToJson(self)}});
    m_notFound.start();
}

void PairScreenModel::onMessage(const nlohmann::json& message)
{
    const std::string type = textField(message, "type");
    const std::string to = textField(message, "to");
    // Messages whose `to` is missing or names another id are ignored.
    if (to != m_setup.links->prompterLink().bus().selfId()) {
        return; // offers and answers are addressed; a broadcast one is not for this device
    }
    // Offers are still taken in NotFound, so a desk that answers after the wait still leads to
    // Confirm.
    if (type == "pair-offer" && (m_state == State::Looking || m_state == State::NotFound)) {
        const auto desk = message.find("desk");
        const std::string id = desk != message.end() ? textField(*desk, "id") : "";
        // The desk id must equal the sender's id, so a message cannot offer another desk.
        if (id.empty() || id != textField(message, "from")) {
            return;
        }
        m_deskId = QString::fromStdString(id);
        m_deskName = QString::fromStdString(textField(*desk, "name"));
        m_notFound.stop();
        setState(State::Confirm);
    } else if (type == "pair-done" && textField(message, "from") == m_deskId.toStdString()) {
        if (m_state == State::Confirm) {
            setState(State::Done);
        }
        finishIn(kDoneMs);
    }
}

void PairScreenModel::confirm()
{
    // The pairing is stored before pair-confirm goes out; the state stays Confirm until the desk's
    // pair-done arrives.
    if (m_state != State::Confirm || !m_setup.links) {
        return;
    }
    m_setup.links->store().writeStored(
        linkkeys::kTabPairing,
        pairingToJson({m_deskId.toStdString(), m_deskName.toStdString(), 0}));
    m_setup.links->prompterLink().sendRaw(
        {{"type", "pair-confirm"},
         {"to", m_deskId.toStdString()},
         {"device", deviceIdentityToJson(m_setup.links->deviceIdentity())}});
}

void PairScreenModel::cancel()
{
    m_trying.clear();
    m_digits.clear();
    setState(State::Enter);
}

void PairScreenModel::unpair()
{
    if (!m_setup.links) {
        return;
    }
    LocalStore& store = m_setup.links->store();
    // The unpair message needs the stored desk id, so it is sent before the record is overwritten
    // with null.
    if (const auto pairing = readPairing(store.readStored(linkkeys::kTabPairing))) {
        m_setup.links->prompterLink().sendRaw({{"type", "unpair"}, {"to", pairing->deskId}});
    }
    store.writeStored(linkkeys::kTabPairing, nlohmann::json(nullptr));
    m_trying.clear();
    m_digits.clear();
    setState(State::Enter);
}

void PairScreenModel::finishIn(int ms)
{
    // The timer is bound to this model, and the guarded pointer checks again that it still exists
    // when the pause ends.
    QPointer<PairScreenModel> self = this;
    QTimer::singleShot(ms, this, [self] {
        if (self && self->m_setup.navigate) {
            self->m_setup.navigate(QStringLiteral("/prompter"));
        }
    });
}

void PairScreenModel::setState(State state)
{
    // Emits even when the state is unchanged.
    m_state = state;
    emit changed();
}

} // namespace tellwave

namespace tellwave {

WindowContext* PairScreenModel::ctx() const
{
    return m_ctx;
}

} // namespace tellwave
