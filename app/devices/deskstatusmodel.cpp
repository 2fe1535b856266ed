/*
 * Exposes the prompter side's pairing with a desk to QML. Every property reads the stored tab
 * pairing and, where it needs to, the desk's entry in the prompter link's peer snapshot again on
 * each read, and caches nothing. setCtx resolves the window's DeviceLinks and hands it to attach.
 * attach rewires two change sources, the prompter link's snapshotChanged signal and a store
 * subscription on the pairing key, so that either one emits changed and QML reads every property
 * again.
 */
#include "devices/deskstatusmodel.h"

#include "devices/devicelinks.h"
#include "link/linkkeys.h"
#include "link/liverules.h"
#include "link/pairingrules.h"
#include "link/trustlists.h"
#include "link/windowlink.h"
#include "shell/windowcontext.h"
#include "store/localstore.h"
#include "system/systemclock.h"
#include "util/format.h"

#include <optional>
#include <string>
#include <utility>

namespace tellwave {

namespace {

// Null links count as unpaired; otherwise the answer is whatever readPairing makes of the value
// stored under the tab pairing key.
std::optional<PairingRecord> pairingOf(DeviceLinks* links)
{
    return links ? readPairing(links->store().readStored(linkkeys::kTabPairing)) : std::nullopt;
}

// Callers pass non-null links, because they only get here after pairingOf returned a value. The
// first call creates the prompter link. The result is null while the paired desk's id is not in
// the peer map.
const PeerRecord* deskPeer(DeviceLinks* links, const PairingRecord& pairing)
{
    const PeerMap& peers = links->prompterLink().snapshot()->peers;
    const auto found = peers.find(pairing.deskId);
    return found == peers.end() ? nullptr : &found->second;
}

} // namespace

// Empty while unpaired. "connected" needs the desk both to be present among the peers and to be in
// the connected state.
QString DeskStatusModel::statusLine() const
{
    const auto pairing = pairingOf(m_links);
    if (!pairing) {
        return {};
    }
    const PeerRecord* peer = deskPeer(m_links, *pairing);
    const bool connected = peer && peer->state == PeerState::connected;
    // A lastSync of zero or less means no sync has been recorded, so pairedStatusLine gets an
    // empty time instead of a relative one.
    const std::string when =
        pairing->lastSync > 0
            ? relativeTime(pairing->lastSync, m_links->clockNow(), &localUtcOffsetMs)
            : std::string();
    return QString::fromStdString(pairedStatusLine(pairing->deskName, connected, when));
}

DeskStatusModel::DeskStatusModel(QObject* parent)
    : QObject(parent)
{}

DeskStatusModel::~DeskStatusModel()
{
    // Only the store subscription needs ending by hand; Qt drops the signal connection itself when
    // this object is destroyed.
    if (m_unsubscribe) {
        m_unsubscribe();
    }
}

void DeskStatusModel::setCtx(WindowContext* ctx)
{
    // Setting the same context again neither re-attaches nor emits.
    if (ctx == m_ctx) {
        return;
    }
    m_ctx = ctx;
    attach(ctx ? &windowLinks(*ctx) : nullptr);
    emit ctxChanged();
}

void DeskStatusModel::attach(DeviceLinks* links)
{
    // The old link's signal and the old store subscription go first, so a previous link can no
    // longer emit changed. std::exchange empties the member before the unsubscribe runs.
    disconnect(m_snapshotConnection);
    if (m_unsubscribe) {
        std::exchange(m_unsubscribe, nullptr)();
    }
    m_links = links;
    if (links) {
        m_snapshotConnection = connect(&links->prompterLink(), &WindowLink::snapshotChanged, this,
                                       &DeskStatusModel::changed);
        m_unsubscribe =
            links->store().subscribeStored(linkkeys::kTabPairing, [this] { emit changed(); });
    }
    // Emitted even when detaching, so QML reads the now-empty values.
    emit changed();
}

bool DeskStatusModel::paired() const
{
    return pairingOf(m_links).has_value();
}

QString DeskStatusModel::deskName() const
{
    const auto pairing = pairingOf(m_links);
    return pairing ? QString::fromStdString(pairing->deskName) : QString();
}

// "offline" covers both no pairing and a paired desk that is absent from the peer map; any other
// case uses the peer's own state name.
QString DeskStatusModel::state() const
{
    const auto pairing = pairingOf(m_links);
    const PeerRecord* peer = pairing ? deskPeer(m_links, *pairing) : nullptr;
    return peer ? QString::fromStdString(std::string(peerStateName(peer->state)))
                : QStringLiteral("offline");
}

QString DeskStatusModel::notePill() const
{
    const auto pairing = pairingOf(m_links);
    const PeerRecord* peer = pairing ? deskPeer(m_links, *pairing) : nullptr;
    if (!peer) {
        return {};
    }
    // Reconnecting is checked first. The "back in sync" pill appears only while the desk is
    // connected and backInSyncSeconds still yields a value.
    if (peer->state == PeerState::reconnecting) {
        return QStringLiteral("DESKTOP · RECONNECTING");
    }
    if (peer->state == PeerState::connected && backInSyncSeconds(peer)) {
        return QStringLiteral("BACK IN SYNC");
    }
    return {};
}

QString DeskStatusModel::noteText() const
{
    const auto pairing = pairingOf(m_links);
    const PeerRecord* peer = pairing ? deskPeer(m_links, *pairing) : nullptr;
    if (!peer) {
        return {};
    }
    // The device word comes from the platform's user agent together with the iPad check.
    if (peer->state == PeerState::reconnecting) {
        const PlatformInfo& platform = m_links->platform();
        return QString::fromStdString("Keep going. Prompter runs on this " +
                                      deviceWord(platform.userAgent, isIPad(platform)) + ".");
    }
    if (peer->state == PeerState::connected) {
        // For example, 12 seconds gives "Offline for 12s. Nothing missed.".
        if (const auto seconds = backInSyncSeconds(peer)) {
            return QStringLiteral("Offline for %1s. Nothing missed.").arg(*seconds);
        }
    }
    return {};
}

} // namespace tellwave

namespace tellwave {

WindowContext* DeskStatusModel::ctx() const
{
    return m_ctx;
}

} // namespace tellwave
