#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tellwave {

/// Desk screens hold the desk link, prompter screens the prompter link; two buses of one role
/// never become peers.
enum class LinkRole : std::uint8_t { desk, tab };

/// "desk" or "tab".
[[nodiscard]] constexpr std::string_view linkRoleName(LinkRole role)
{
    return role == LinkRole::desk ? "desk" : "tab";
}

[[nodiscard]] std::optional<LinkRole> linkRoleFromName(std::string_view name);

enum class PeerState : std::uint8_t { connected, reconnecting, offline };

/// "connected", "reconnecting" or "offline".
[[nodiscard]] std::string_view peerStateName(PeerState state);

/// How long a peer was down and when it came back.
struct BackInSync {
    std::int64_t downMs = 0;
    std::int64_t at = 0;

    bool operator==(const BackInSync&) const = default;
};

/// One allowed peer that has been heard.
struct PeerRecord {
    std::string id;
    std::string name; ///< from its last `ping`; empty when first heard through another message
    PeerState state = PeerState::connected;
    std::int64_t lastSeen = 0;
    std::optional<std::int64_t> downSince; ///< the `lastSeen` at which it was declared down
    std::int64_t attempt = 0;              ///< the reconnection attempt shown while down
    std::optional<BackInSync> backInSync;  ///< set for a while after it comes back

    bool operator==(const PeerRecord&) const = default;
};

using PeerMap = std::map<std::string, PeerRecord, std::less<>>;

/// What screens read. A new one is made at every publish and never changed afterwards, so
/// screens compare snapshots by identity.
struct LinkSnapshot {
    PeerMap peers;
    bool muted = false;

    bool operator==(const LinkSnapshot&) const = default;
};

/// No peers, not muted: what screens read before any bus exists.
[[nodiscard]] const std::shared_ptr<const LinkSnapshot>& emptyLinkSnapshot();

/// A bus not yet allowed that pinged through a remote transport (pairing by account).
struct RemotePeer {
    std::string id;
    std::string role;
    std::string name;
    nlohmann::json device; ///< the device identity it sent, or null
};

/// The peer record with its documented field names, in their documented order.
[[nodiscard]] nlohmann::ordered_json peerRecordToJson(const PeerRecord& peer);
/// `peers` (id to peer record) and `muted`.
[[nodiscard]] nlohmann::ordered_json linkSnapshotToJson(const LinkSnapshot& snapshot);

} // namespace tellwave
