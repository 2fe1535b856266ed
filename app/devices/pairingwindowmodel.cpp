/*
 * Runs the desk's pairing window. It keeps a short-lived pairing code, answers devices that
 * present it, stores the ones that confirm, and lists, renames and removes paired devices. setCtx,
 * or a test's attach, supplies the links, account and clocks. setActive(true) then subscribes to
 * the desk bus and the stored device list, makes a first code and starts a one-second clock whose
 * tick replaces an expired code. makeCode uses the account service when signed in and a local code
 * otherwise; m_request discards answers overtaken by a newer request or by closing. A device pairs
 * by pair-request with the current code, then pair-offer, pair-confirm and pair-done.
 */
#include "devices/pairingwindowmodel.h"

#include "account/accountsession.h"
#include "devices/devicelinks.h"
#include "devices/qrcodeimage.h"
#include "link/liverules.h"
#include "link/pairingrules.h"
#include "link/trustlists.h"
#include "link/windowlink.h"
#include "scripts/scriptskeys.h"
#include "shell/windowcontext.h"
#include "store/localstore.h"
#include "util/storedjson.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QVariantMap>

#include <cmath>

namespace tellwave {

namespace {

// A one-second tick keeps the countdown in codeNote current and notices expiry within a second.
constexpr int kTickMs = 1000;

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

PairingWindowModel::PairingWindowModel(QObject* parent)
    : QObject(parent)
{
    m_clock.setInterval(kTickMs);
    connect(&m_clock, &QTimer::timeout, this, &PairingWindowModel::tick);
    // Default clock and random source; attach can replace both, for example with fixed values in
    // tests.
    m_setup.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_setup.random = [] { return QRandomGenerator::global()->generate64(); };
}

PairingWindowModel::~PairingWindowModel()
{
    // Deactivating runs the bus and store unsubscribers, whose callbacks capture this.
    setActive(false);
}

void PairingWindowModel::setCtx(WindowContext* ctx)
{
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    // A null context only clears m_ctx; the previous setup stays attached.
    if (ctx) {
        Setup setup;
        setup.links = &windowLinks(*ctx);
        setup.account = &windowAccount(*ctx);
        setup.webOrigin = setup.account->settings().webOrigin;
        attach(std::move(setup));
    }
    emit ctxChanged();
}

void PairingWindowModel::attach(Setup setup)
{
    // Activity is dropped and restored around the swap so subscriptions and the code are rebuilt
    // against the new links and account.
    const bool wasActive = m_active;
    setActive(false);
    for (const auto& connection : std::as_const(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    m_setup = std::move(setup);
    // A Setup without clock or random gets the defaults back, so now() and localPairingCode never
    // call an empty function.
    if (!m_setup.clock) {
        m_setup.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    if (!m_setup.random) {
        m_setup.random = [] { return QRandomGenerator::global()->generate64(); };
    }
    if (m_setup.account) {
        // Signing in or out while the window is open makes a fresh code, switching between a
        // service code and a local one.
        m_connections << connect(m_setup.account, &AccountSession::signInChanged, this, [this] {
            if (m_active) {
                makeCode();
            }
            emit changed();
        });
    }
    if (m_setup.links) {
        m_connections << connect(&m_setup.links->deskLink(), &WindowLink::snapshotChanged, this,
                                 &PairingWindowModel::changed);
    }
    setActive(wasActive);
    emit changed();
}

void PairingWindowModel::setActive(bool active)
{
    // Repeated calls are ignored, and activation without links is refused, leaving the model
    // inactive.
    if (active == m_active || (active && !m_setup.links)) {
        return;
    }
    m_active = active;
    for (const auto& unsubscribe : m_unsubscribe) {
        unsubscribe();
    }
    m_unsubscribe.clear();
    if (active) {
        WindowLink& link = m_setup.links->deskLink();
        LocalStore& store = m_setup.links->store();
        const std::vector<std::string> known =
            pairedDeviceIds(store.readStored(scriptskeys::kDeskDevices));
        // Devices already paired on opening count as known, so noticeNewDevices raises no banner
        // for them.
        m_known = {known.begin(), known.end()};
        m_bannerName.clear();
        m_bannerDone = false;
        m_unsubscribe.push_back(
            link.bus().on([this](const nlohmann::json& message) { onMessage(message); }));
        m_unsubscribe.push_back(store.subscribeStored(scriptskeys::kDeskDevices, [this] {
            noticeNewDevices();
            emit changed();
        }));
        makeCode();
        m_clock.start();
    } else {
        m_clock.stop();
        ++m_request; // an answer still on its way is for a window that has closed
    }
    emit activeChanged();
    emit changed();
}

bool PairingWindowModel::askSignIn() const
{
    // Sign-in is asked for unless a local code was chosen; with no account session at all it is
    // also asked for.
    return !m_localChosen && (!m_setup.account || !m_setup.account->signIn());
}

QString PairingWindowModel::spacedCode() const
{
    return q(spacedPairingCode(m_code.toStdString()));
}

QString PairingWindowModel::spokenCode() const
{
    return q(spokenPairingCode(m_code.toStdString()));
}

QString PairingWindowModel::codeNote() const
{
    // Time left is lifetime minus age; e.g. a 300000 ms code made 60000 ms ago passes 240000 ms to
    // codeTimeLeft.
    const QString left = q(codeTimeLeft(m_lifetime - (now() - m_madeAt)));
    return m_service ? QStringLiteral("Works on any network. Code refreshes in %1.").arg(left)
                     : QStringLiteral("Works on this computer only. Sign in to pair across "
                                      "networks. Refreshes in %1.")
                           .arg(left);
}

QVariantList PairingWindowModel::devices() const
{
    QVariantList rows;
    if (!m_setup.links) {
        return rows;
    }
    const nlohmann::json records = m_setup.links->store().readStored(scriptskeys::kDeskDevices);
    if (!records.is_array()) {
        return rows;
    }
    const LinkSnapshot& snapshot = *m_setup.links->deskLink().snapshot();
    // Records without an id are skipped. Each row's state comes from deviceById with the live
    // snapshot, not from the stored record alone.
    for (const nlohmann::json& record : records) {
        const std::string id = textField(record, "id");
        if (id.empty()) {
            continue;
        }
        const CurrentDevice device = deviceById(records, snapshot, id);
        QString status;
        QString dot;
        if (device.state == "connected") {
            status = QStringLiteral("Online");
            dot = QStringLiteral("online");
        } else if (device.state == "reconnecting") {
            status = QStringLiteral("Reconnecting");
            dot = QStringLiteral("reconnecting");
        } else {
            // Any state other than connected or reconnecting is shown as offline with a last-seen
            // time.
            status = QStringLiteral("Last seen ") + q(lastSeenText(device.lastSeen(), now()));
            dot = QStringLiteral("offline");
        }
        QVariantMap row;
        row.insert(QStringLiteral("id"), q(id));
        row.insert(QStringLiteral("name"), q(textField(record, "name")));
        row.insert(QStringLiteral("kind"), q(textField(record, "kind")));
        // E.g. model "X" and appVersion "2.1" give "X · v2.1".
        row.insert(QStringLiteral("detail"),
                   q(textField(record, "model") + " · v" + textField(record, "appVersion")));
        row.insert(QStringLiteral("status"), status);
        row.insert(QStringLiteral("dot"), dot);
        rows << row;
    }
    return rows;
}

void PairingWindowModel::chooseLocal()
{
    // Hides the sign-in prompt for this model's lifetime and regenerates the code at once.
    m_localChosen = true;
    makeCode();
    emit changed();
}

void PairingWindowModel::rename(const QString& id, const QString& name)
{
    // Whitespace-only names are rejected rather than saved as empty.
    const std::string trimmed = name.trimmed().toStdString();
    if (!m_setup.links || trimmed.empty()) {
        return;
    }
    LocalStore& store = m_setup.links->store();
    nlohmann::json records = store.readStored(scriptskeys::kDeskDevices);
    if (!records.is_array()) {
        return;
    }
    // Every record with the id is renamed; the list is then written back and the device is sent
    // its new name.
    for (nlohmann::json& record : records) {
        if (textField(record, "id") == id.toStdString()) {
            record["name"] = trimmed;
        }
    }
    store.writeStored(scriptskeys::kDeskDevices, records);
    m_setup.links->deskLink().send(
        {{"type", "rename"}, {"to", id.toStdString()}, {"name", trimmed}});
    emit changed();
}

void PairingWindowModel::remove(const QString& id)
{
    if (!m_setup.links) {
        return;
    }
    WindowLink& link = m_setup.links->deskLink();
    // Unpair is sent before the record goes; when removeDevice yields nothing, the stored list is
    // not written.
    link.sendRaw({{"type", "unpair"}, {"to", id.toStdString()}});
    LocalStore& store = m_setup.links->store();
    if (auto removed =
            removeDevice(store.readStored(scriptskeys::kDeskDevices), id.toStdString())) {
        store.writeStored(scriptskeys::kDeskDevices, *removed);
    }
    link.forget(id.toStdString());
    emit changed();
}

void PairingWindowModel::makeCode()
{
    // Each call takes a new request number; a service answer is applied only if no later makeCode
    // or deactivation has bumped it since.
    const int request = ++m_request;
    const auto signIn = m_setup.account ? m_setup.account->signIn() : std::nullopt;
    if (!signIn) {
        // Without sign-in the code is made locally at once and lives kLocalCodeLifetime.
        setCode(localPairingCode(m_setup.random()), kLocalCodeLifetime, false);
        return;
    }
    const LinkBus& bus = m_setup.links->deskLink().bus();
    AccountClient::Request call;
    call.path = QStringLiteral("/api/pair/code");
    call.body = {{"desk", {{"id", bus.selfId()}, {"name", bus.selfName()}}}};
    m_setup.account->client().send(call, this, [this, request](const ServiceResult& result) {
        if (request != m_request) {
            return;
        }
        const std::string code = textField(result.body, "code");
        const auto lifetime = result.body.find("expiresInSec");
        // A service code needs an ok result, a well-formed code and a positive expiresInSec; e.g.
        // 600 seconds becomes a 600000 ms lifetime.
        if (result.ok() && isPairingCode(code) && lifetime != result.body.end() &&
            lifetime->is_number() && lifetime->get<double>() > 0) {
            setCode(code, static_cast<std::int64_t>(lifetime->get<double>() * 1000), true);
        } else {
            // The service refused or cannot be reached: pairing still works on this computer.
            setCode(localPairingCode(m_setup.random()), kLocalCodeLifetime, false);
        }
    });
}

void PairingWindowModel::setCode(const std::string& code, std::int64_t lifetimeMs, bool service)
{
    m_code = q(code);
    m_madeAt = now();
    m_lifetime = lifetimeMs;
    m_service = service;
    // An empty webOrigin falls back to a built-in origin for the QR address.
    const QString origin =
        m_setup.webOrigin.isEmpty() ? QStringLiteral("https://tellwave.app") : m_setup.webOrigin;
    const QByteArray png = qrCodePng(q(pairingAddress(origin.toStdString(), code)));
    // If QR encoding yields no bytes the image URL is empty; otherwise the PNG is inlined as a
    // base64 data URL so QML needs no file.
    m_qrImage =
        png.isEmpty()
            ? QUrl()
            : QUrl(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    emit changed();
}

void PairingWindowModel::tick()
{
    // Before the first code m_code is empty and nothing is renewed; once the age reaches the
    // lifetime a new code is requested.
    if (!m_code.isEmpty() && now() - m_madeAt >= m_lifetime) {
        makeCode();
    }
    emit changed();
}

void PairingWindowModel::onMessage(const nlohmann::json& message)
{
    WindowLink& link = m_setup.links->deskLink();
    const std::string type = textField(message, "type");
    const std::string from = textField(message, "from");
    // Only a request carrying the code currently shown gets an offer, and the banner shows that
    // device's name as not yet done.
    if (type == "pair-request" && !m_code.isEmpty() &&
        textField(message, "code") == m_code.toStdString()) {
        const auto device = message.find("device");
        m_bannerName = q(device != message.end() ? textField(*device, "name") : std::string());
        m_bannerDone = false;
        link.sendRaw({{"type", "pair-offer"},
                      {"to", from},
                      {"desk", {{"id", link.bus().selfId()}, {"name", link.bus().selfName()}}}});
        emit changed();
    } else if (type == "pair-confirm" && textField(message, "to") == link.bus().selfId()) {
        const auto device = message.find("device");
        if (device == message.end() || !device->is_object() || textField(*device, "id") != from) {
            return; // a device pairs itself, never another
        }
        LocalStore& store = m_setup.links->store();
        // Marked known before the write, so noticeNewDevices, if the write notifies the store
        // subscription, raises no second banner for it.
        m_known.insert(from);
        if (auto added =
                addOrRefreshDevice(store.readStored(scriptskeys::kDeskDevices), *device, now())) {
            store.writeStored(scriptskeys::kDeskDevices, *added);
        }
        link.sendRaw({{"type", "pair-done"}, {"to", from}});
        m_bannerName = q(textField(*device, "name"));
        m_bannerDone = true;
        // The used code is replaced so it cannot pair a second device.
        makeCode();
        emit changed();
    }
}

void PairingWindowModel::noticeNewDevices()
{
    const nlohmann::json records = m_setup.links->store().readStored(scriptskeys::kDeskDevices);
    const std::vector<std::string> ids = pairedDeviceIds(records);
    for (const nlohmann::json& record : records) {
        const std::string id = textField(record, "id");
        // Only a service code can lead to adoption through the relay, so new ids under a local
        // code raise no banner. The first new id found gets the banner and a fresh code.
        if (id.empty() || m_known.contains(id) || !m_service) {
            continue;
        }
        // Adopted through the relay after claiming the service's code.
        m_bannerName = q(textField(record, "name"));
        m_bannerDone = true;
        makeCode();
        break;
    }
    // All current ids become known afterwards, so each new device triggers at most one banner.
    m_known.insert(ids.begin(), ids.end());
}

} // namespace tellwave

namespace tellwave {

WindowContext* PairingWindowModel::ctx() const
{
    // m_ctx is a QPointer, so this returns null once the context object is destroyed.
    return m_ctx;
}

} // namespace tellwave
