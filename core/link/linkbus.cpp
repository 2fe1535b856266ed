/*
 * Carries JSON messages between this device and its peers, over an optional local channel and any
 * number of remote transports, and keeps a record for each allowed peer. Outgoing messages receive
 * "from" and a fresh "mid" in `transmit`. Incoming ones pass through `receive`, which drops own,
 * misaddressed and duplicate messages, and while muted everything except pairing messages. Pings
 * go to `receivePing`; all other messages go to the message handlers. `tick`, driven by the
 * caller's clock, sends the periodic ping and moves silent peers from connected to reconnecting to
 * offline. Each change rebuilds the snapshot in `publish` and notifies listeners.
 */
#include "link/linkbus.h"

#include "link/linkmessages.h"

#include <limits>

namespace tellwave {

namespace {

constexpr std::int64_t kMaxTime = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinTime = std::numeric_limits<std::int64_t>::min();

// Times come from outside (clocks, other devices' inputs); their differences and sums must
// saturate rather than wrap.
std::int64_t elapsed(std::int64_t from, std::int64_t to)
{
    std::int64_t out = 0;
    // The difference saturates instead of wrapping. For example, elapsed(INT64_MIN, 1) overflows
    // and returns kMaxTime.
    if (__builtin_sub_overflow(to, from, &out)) {
        return to > from ? kMaxTime : kMinTime;
    }
    return out;
}

std::int64_t later(std::int64_t time, std::int64_t ms)
{
    std::int64_t out = 0;
    // later(INT64_MAX - 10, 100) overflows and returns kMaxTime.
    if (__builtin_add_overflow(time, ms, &out)) {
        return ms > 0 ? kMaxTime : kMinTime;
    }
    return out;
}

std::string_view textOr(const nlohmann::json& message, std::string_view key,
                        std::string_view fallback = {})
{
    // The returned view points into `message`, so it is valid only while that JSON object lives.
    const auto it = message.find(key);
    return it != message.end() && it->is_string()
               ? std::string_view(it->get_ref<const std::string&>())
               : fallback;
}

} // namespace

LinkBus::LinkBus(LinkIdentity self, AllowedIds allowed, LinkBusPorts ports, std::int64_t now)
    : m_role(self.role)
    , m_selfId(std::move(self.selfId))
    , m_selfName(std::move(self.selfName))
    , m_channel(ports.channel)
    , m_allowed(std::move(allowed))
    , m_selfDevice(std::move(self.selfDevice))
    , m_random(std::move(ports.random))
{
    // No ping time is recorded yet, so the first ping goes out at construction unless the bus is
    // muted.
    tick(now);
}

void LinkBus::send(nlohmann::json message, std::int64_t now)
{
    // Muting from `simulateDrop` silences `send`, while `sendRaw` transmits regardless.
    if (!isMuted(now)) {
        transmit(std::move(message), now);
    }
}

void LinkBus::sendRaw(nlohmann::json message, std::int64_t now)
{
    transmit(std::move(message), now);
}

void LinkBus::transmit(nlohmann::json message, std::int64_t now)
{
    if (!message.is_object()) {
        return;
    }
    // Any "from" or "mid" the caller set is overwritten.
    message["from"] = m_selfId;
    message["mid"] = newMessageId(m_random ? m_random() : 0, now);
    if (m_channel != nullptr) {
        m_channel->post(message);
    }
    if (!m_remotes.empty()) {
        // The text is serialised once for all remotes. `replace` substitutes invalid UTF-8 in
        // strings instead of throwing.
        const std::string text =
            message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        for (IRemoteTransport* remote : m_remotes) {
            remote->send(text);
        }
    }
}

void LinkBus::addRemote(IRemoteTransport& transport)
{
    m_remotes.push_back(&transport);
    // The handler holds only a weak pointer, so text that arrives after the bus is gone is
    // ignored.
    transport.setHandler(
        [alive = std::weak_ptr<LinkBus*>(m_alive)](std::string_view text, std::int64_t now) {
            if (const auto bus = alive.lock()) {
                (*bus)->receiveText(text, now);
            }
        });
}

template <typename List, typename Fn> LinkBus::Unsubscribe LinkBus::addTo(List Hooks::*list, Fn fn)
{
    const std::uint64_t id = ((*m_hooks).*list).add(std::move(fn));
    // The returned function looks the hooks up through a weak pointer, so calling it once the
    // hooks are gone does nothing.
    return [hooks = std::weak_ptr<Hooks>(m_hooks), list, id] {
        if (const auto alive = hooks.lock()) {
            ((*alive).*list).remove(id);
        }
    };
}

LinkBus::Unsubscribe LinkBus::on(MessageHandler handler)
{
    return addTo(&Hooks::handlers, std::move(handler));
}

LinkBus::Unsubscribe LinkBus::onConnect(ConnectHandler handler)
{
    return addTo(&Hooks::connectHandlers, std::move(handler));
}

LinkBus::Unsubscribe LinkBus::onRemotePeer(RemotePeerHandler handler)
{
    return addTo(&Hooks::remotePeerHandlers, std::move(handler));
}

LinkBus::Unsubscribe LinkBus::subscribe(Listener listener)
{
    return addTo(&Hooks::listeners, std::move(listener));
}

const PeerRecord* LinkBus::peer(std::string_view id) const
{
    if (id.empty()) {
        return nullptr;
    }
    const auto it = m_peers.find(id);
    return it == m_peers.end() ? nullptr : &it->second;
}

bool LinkBus::isConnected(std::string_view id) const
{
    const PeerRecord* record = peer(id);
    return record != nullptr && record->state == PeerState::connected;
}

void LinkBus::receive(const nlohmann::json& message, bool remote, std::int64_t now)
{
    const std::optional<LinkEnvelope> envelope = readEnvelope(message);
    // Own messages come back from the relay.
    if (!envelope || envelope->from == m_selfId || (envelope->to && *envelope->to != m_selfId)) {
        return;
    }
    // The same message can arrive by both roads.
    if (envelope->mid && !m_seenMids.insert(*envelope->mid)) {
        return;
    }
    const bool pairing = isPairingType(envelope->type);
    if (!pairing && isMuted(now)) {
        return;
    }
    if (envelope->type == linkMessageName(LinkMessageType::ping)) {
        receivePing(message, envelope->from, remote, now);
        return;
    }
    // Only non-pairing messages from allowed ids refresh peer records. Handlers still receive
    // messages from any sender that passes the checks above.
    if (!pairing && m_allowed(envelope->from)) {
        seen(envelope->from, std::nullopt, now);
    }
    m_hooks->handlers.call(message);
}

void LinkBus::receivePing(const nlohmann::json& message, std::string_view from, bool remote,
                          std::int64_t now)
{
    // A missing role reads as empty.
    const std::string_view role = textOr(message, "role");
    // Two desks never become peers, nor do two prompters.
    if (role == linkRoleName(m_role)) {
        return;
    }
    const auto nameIt = message.find("name");
    const std::optional<std::string_view> name =
        nameIt != message.end() && nameIt->is_string()
            ? std::optional<std::string_view>(nameIt->get_ref<const std::string&>())
            : std::nullopt;
    // Only remote pings from ids that are not yet allowed are offered to remote-peer handlers.
    // When the ping has no "device", they get a null value.
    if (remote && !m_allowed(from)) {
        const auto device = message.find("device");
        m_hooks->remotePeerHandlers.call(
            RemotePeer{std::string(from), std::string(role), std::string(name.value_or("")),
                       device == message.end() ? nlohmann::json() : *device});
    }
    // A remote-peer handler may just have allowed it (pairing by account).
    if (m_allowed(from)) {
        seen(from, name, now);
    }
}

void LinkBus::receiveText(std::string_view text, std::int64_t now)
{
    const std::optional<nlohmann::json> message = parseLinkText(text);
    if (!message) {
        return;
    }
    // Exceptions from parsing results, handlers or state updates are swallowed for remote text.
    try {
        receive(*message, true, now);
    } catch (...) { // NOLINT(bugprone-empty-catch): a remote message must never break the link
    }
}

void LinkBus::seen(std::string_view id, std::optional<std::string_view> name, std::int64_t now)
{
    if (id.empty()) {
        return;
    }
    const auto it = m_peers.find(id);
    if (it == m_peers.end()) {
        PeerRecord record;
        record.id = std::string(id);
        record.name = std::string(name.value_or(""));
        record.lastSeen = now;
        const std::string who = record.id;
        m_peers.emplace(who, std::move(record));
        publish(now);
        // A first sighting reports `false` to connect handlers, whereas a return to connected
        // reports `true`.
        m_hooks->connectHandlers.call(who, false);
        return;
    }
    PeerRecord& record = it->second;
    record.lastSeen = now;
    if (name) {
        record.name = *name;
    }
    // Plain refreshes don't publish, so screens redraw only on transitions.
    if (record.state == PeerState::connected) {
        return;
    }
    // Records how long the peer was down and when it came back. For example, down since 1000 and
    // seen at 7000 gives 6000. A peer with no `downSince` counts as 0.
    record.backInSync = BackInSync{record.downSince ? elapsed(*record.downSince, now) : 0, now};
    record.state = PeerState::connected;
    record.downSince.reset();
    record.attempt = 0;
    // The id is copied because handlers may change `m_peers`, for example through `forget`, which
    // would leave `record` dangling.
    const std::string who = record.id;
    publish(now);
    m_hooks->connectHandlers.call(who, true);
}

void LinkBus::tick(std::int64_t now)
{
    // A clock set back must not hold the heartbeat until it catches up again.
    if (!m_lastPing || elapsed(*m_lastPing, now) >= pingInterval || now < *m_lastPing) {
        m_lastPing = now;
        sendPing(now);
    }
    bool changed = false;
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        // Peers whose ids are no longer allowed are dropped from the records.
        if (!m_allowed(it->first)) {
            it = m_peers.erase(it);
            changed = true;
            continue;
        }
        PeerRecord& record = it->second;
        if (record.state == PeerState::connected &&
            elapsed(record.lastSeen, now) > reconnectingAfter) {
            record.state = PeerState::reconnecting;
            // Down time counts from the last message, not from this tick.
            record.downSince = record.lastSeen;
            record.attempt = 1;
            record.backInSync.reset();
            changed = true;
        }
        if (record.state == PeerState::reconnecting) {
            const std::int64_t down = elapsed(record.downSince.value_or(record.lastSeen), now);
            if (down > reconnectingAfter) {
                // One more every attemptEvery; never lower than what "Try now" made it.
                const std::int64_t attempt = 1 + (down - reconnectingAfter) / attemptEvery;
                if (attempt > record.attempt) {
                    record.attempt = attempt;
                    changed = true;
                }
            }
            // An offline peer stays offline until `seen` hears from it again.
            if (down > offlineAfter) {
                record.state = PeerState::offline;
                changed = true;
            }
        }
        if (record.backInSync && elapsed(record.backInSync->at, now) > backInSyncFor) {
            record.backInSync.reset();
            changed = true;
        }
        ++it;
    }
    // Also publishes when the mute state differs from the last snapshot, so the end of a simulated
    // drop reaches listeners.
    if (changed || isMuted(now) != m_snapshot->muted) {
        publish(now);
    }
}

void LinkBus::simulateDrop(std::int64_t ms, std::int64_t now)
{
    // `later` saturates, so a huge `ms` mutes until the end of time instead of wrapping into the
    // past.
    m_mutedUntil = later(now, ms);
    publish(now);
}

void LinkBus::retryNow(std::int64_t now)
{
    for (auto& [id, record] : m_peers) {
        // Raises the attempt for every peer that is not connected, capped at kMaxTime. `tick`
        // never lowers a count raised here.
        if (record.state != PeerState::connected && record.attempt < kMaxTime) {
            ++record.attempt;
        }
    }
    sendPing(now);
    publish(now);
}

void LinkBus::forget(std::string_view id, std::int64_t now)
{
    if (const auto it = m_peers.find(id); it != m_peers.end()) {
        m_peers.erase(it);
    }
    // Publishes even for an unknown id. A forgotten peer is recorded again on its next allowed
    // message.
    publish(now);
}

void LinkBus::sendPing(std::int64_t now)
{
    if (isMuted(now)) {
        return;
    }
    nlohmann::json ping = {{"type", linkMessageName(LinkMessageType::ping)},
                           {"role", linkRoleName(m_role)},
                           {"name", m_selfName}};
    if (!m_selfDevice.is_null()) {
        ping["device"] = m_selfDevice;
    }
    send(std::move(ping), now);
}

void LinkBus::publish(std::int64_t now)
{
    // Listeners read a fresh immutable copy of the peers and the mute flag.
    m_snapshot = std::make_shared<const LinkSnapshot>(LinkSnapshot{m_peers, isMuted(now)});
    m_hooks->listeners.call();
}

} // namespace tellwave
