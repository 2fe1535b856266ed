/*
 * Converts link roles and peer states to their wire names, and writes peer records and snapshots
 * as JSON whose keys keep a fixed order.
 */
#include "link/linktypes.h"

namespace tellwave {

std::optional<LinkRole> linkRoleFromName(std::string_view name)
{
    // Compared against linkRoleName, so each name is spelled in one place.
    if (name == linkRoleName(LinkRole::desk)) {
        return LinkRole::desk;
    }
    if (name == linkRoleName(LinkRole::tab)) {
        return LinkRole::tab;
    }
    return std::nullopt;
}

std::string_view peerStateName(PeerState state)
{
    switch (state) {
    case PeerState::connected:
        return "connected";
    case PeerState::reconnecting:
        return "reconnecting";
    case PeerState::offline:
        return "offline";
    }
    // Only a value outside the enum reaches here; it gets an empty name.
    return {};
}

const std::shared_ptr<const LinkSnapshot>& emptyLinkSnapshot()
{
    // Made once and shared by every caller, so all empty states compare as one snapshot by
    // identity.
    static const auto empty = std::make_shared<const LinkSnapshot>();
    return empty;
}

nlohmann::ordered_json peerRecordToJson(const PeerRecord& peer)
{
    // downSince and backInSync are written as null first, so each keeps its place in the order
    // when a value replaces the null.
    nlohmann::ordered_json out = {{"id", peer.id},
                                  {"name", peer.name},
                                  {"state", peerStateName(peer.state)},
                                  {"lastSeen", peer.lastSeen},
                                  {"downSince", nullptr},
                                  {"attempt", peer.attempt},
                                  {"backInSync", nullptr}};
    if (peer.downSince) {
        out["downSince"] = *peer.downSince;
    }
    if (peer.backInSync) {
        out["backInSync"] = {{"downMs", peer.backInSync->downMs}, {"at", peer.backInSync->at}};
    }
    return out;
}

nlohmann::ordered_json linkSnapshotToJson(const LinkSnapshot& snapshot)
{
    nlohmann::ordered_json peers = nlohmann::ordered_json::object();
    // The map is sorted by id, so peers come out in id order.
    for (const auto& [id, peer] : snapshot.peers) {
        peers[id] = peerRecordToJson(peer);
    }
    return {{"peers", std::move(peers)}, {"muted", snapshot.muted}};
}

} // namespace tellwave
