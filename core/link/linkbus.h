#pragma once

#include "link/internal/handlerlist.h"
#include "link/linkenvelope.h"
#include "link/linktransport.h"
#include "link/linktypes.h"
#include "link/seenmids.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// Who a bus is. `selfDevice` (the device identity, prompter link only) rides in its pings.
// NOLINTNEXTLINE(bugprone-exception-escape): nlohmann::json moves without throwing
struct LinkIdentity {
    LinkRole role = LinkRole::desk;
    std::string selfId;
    std::string selfName;
    nlohmann::json selfDevice;
};

/// What the bus needs from outside.
struct LinkBusPorts {
    /// The road between windows; null where there is none.
    IBroadcastChannel* channel = nullptr;
    /// Random bits for message ids.
    std::function<std::uint64_t()> random;
};

/// The link between the desk and its prompters: one envelope, de-duplication across roads,
/// addressing, heartbeats, the owner's list of allowed peers and each peer's connection state.
/// Pure rules: the owner calls `tick` every tickInterval, hands over what the roads deliver, and
/// passes the time (ms since epoch) to every call.
class LinkBus {
public:
    static constexpr std::int64_t tickInterval = 500;
    static constexpr std::int64_t pingInterval = 1000;
    static constexpr std::int64_t reconnectingAfter = 3000;
    static constexpr std::int64_t attemptEvery = 3000;
    static constexpr std::int64_t offlineAfter = 30000;
    static constexpr std::int64_t backInSyncFor = 3000;

    /// Whether an id is an allowed peer; asked afresh at every use, since another window may
    /// change the trust list at any time.
    using AllowedIds = std::function<bool(std::string_view id)>;
    /// Each accepted message other than a ping, allowed sender or not.
    using MessageHandler = std::function<void(const nlohmann::json& message)>;
    /// A peer heard for the first time (`reconnect` false) or again after being down.
    using ConnectHandler = std::function<void(const std::string& id, bool reconnect)>;
    using RemotePeerHandler = std::function<void(const RemotePeer& peer)>;
    /// A new snapshot exists.
    using Listener = std::function<void()>;
    /// Removes what it was returned for; harmless once the bus is gone.
    using Unsubscribe = std::function<void()>;

    /// Sends the first ping at once, as the first tick.
    LinkBus(LinkIdentity self, AllowedIds allowed, LinkBusPorts ports, std::int64_t now);
    ~LinkBus() = default;
    LinkBus(const LinkBus&) = delete;
    LinkBus& operator=(const LinkBus&) = delete;
    LinkBus(LinkBus&&) = delete;
    LinkBus& operator=(LinkBus&&) = delete;

    [[nodiscard]] LinkRole role() const { return m_role; }
    [[nodiscard]] const std::string& selfId() const { return m_selfId; }
    [[nodiscard]] const std::string& selfName() const { return m_selfName; }
    /// A rename; the next pings carry it.
    void setSelfName(std::string name) { m_selfName = std::move(name); }
    void setSelfDevice(nlohmann::json device) { m_selfDevice = std::move(device); }

    /// Transmits unless muted; while muted the message is dropped without a trace.
    void send(nlohmann::json message, std::int64_t now);
    /// Transmits even while muted: pairing and `unpair`.
    void sendRaw(nlohmann::json message, std::int64_t now);
    /// Adds `from` and a new `mid`, posts on the channel and sends one JSON text to every
    /// remote transport. A message that is not an object is not sent.
    void transmit(nlohmann::json message, std::int64_t now);

    /// Attaches a remote transport, which must stay alive while the bus may send. The bus
    /// becomes its handler; once the bus is gone that handler does nothing, so the two may be
    /// destroyed in either order.
    void addRemote(IRemoteTransport& transport);

    Unsubscribe on(MessageHandler handler);
    Unsubscribe onConnect(ConnectHandler handler);
    Unsubscribe onRemotePeer(RemotePeerHandler handler);
    Unsubscribe subscribe(Listener listener);

    [[nodiscard]] const std::shared_ptr<const LinkSnapshot>& getSnapshot() const
    {
        return m_snapshot;
    }
    /// The live record, or null (also for an empty id); valid until the bus next changes.
    [[nodiscard]] const PeerRecord* peer(std::string_view id) const;
    [[nodiscard]] bool isConnected(std::string_view id) const;
    [[nodiscard]] bool isMuted(std::int64_t now) const { return now < m_mutedUntil; }

    /// A message from a road; `remote` when it came through a remote transport.
    void receive(const nlohmann::json& message, bool remote, std::int64_t now);
    /// A text from a remote transport. Text that is not JSON, and any failure while handling
    /// it, is ignored: one bad device must not break the link.
    void receiveText(std::string_view text, std::int64_t now);

    /// Marks a peer heard: `name` when a ping carried one.
    void seen(std::string_view id, std::optional<std::string_view> name, std::int64_t now);
    /// Heartbeat and ageing; call every tickInterval.
    void tick(std::int64_t now);

    /// Mutes the bus for `ms`, as if the network were gone (the developer panel's drops).
    void simulateDrop(std::int64_t ms, std::int64_t now);
    /// "Try now": one more attempt for every peer that is down, and a ping at once.
    void retryNow(std::int64_t now);
    void forget(std::string_view id, std::int64_t now);

    /// The ids handled so far, for the bound on them.
    [[nodiscard]] const SeenMids& seenMids() const { return m_seenMids; }

private:
    struct Hooks {
        internal::HandlerList<MessageHandler> handlers;
        internal::HandlerList<ConnectHandler> connectHandlers;
        internal::HandlerList<RemotePeerHandler> remotePeerHandlers;
        internal::HandlerList<Listener> listeners;
    };

    void receivePing(const nlohmann::json& message, std::string_view from, bool remote,
                     std::int64_t now);
    void sendPing(std::int64_t now);
    void publish(std::int64_t now);
    template <typename List, typename Fn> Unsubscribe addTo(List Hooks::*list, Fn fn);

    LinkRole m_role;
    std::string m_selfId;
    std::string m_selfName;
    IBroadcastChannel* m_channel;
    std::shared_ptr<Hooks> m_hooks = std::make_shared<Hooks>();
    PeerMap m_peers;
    AllowedIds m_allowed;
    std::int64_t m_mutedUntil = 0;
    std::shared_ptr<const LinkSnapshot> m_snapshot = emptyLinkSnapshot();
    std::vector<IRemoteTransport*> m_remotes;
    SeenMids m_seenMids;
    nlohmann::json m_selfDevice;
    std::optional<std::int64_t> m_lastPing; ///< none until the first ping, whatever the clock
    std::function<std::uint64_t()> m_random;
    std::shared_ptr<LinkBus*> m_alive = std::make_shared<LinkBus*>(this);
};

} // namespace tellwave
