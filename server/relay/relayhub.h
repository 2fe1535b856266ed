#pragma once

#include "relay/relaypeer.h"

#include <atomic>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace tellwave::server {

/// Who is connected to the relay on this instance, by account. A frame goes to the sender's
/// account only: there is no path from one account's list to another's.
class RelayHub {
public:
    void join(const std::string& accountId, std::shared_ptr<IRelayPeer> peer);
    void leave(const std::string& accountId, const IRelayPeer* peer);

    /// To the account's other connections here, then to the other instances. Called from the
    /// sender's own strand, so one sender's frames are queued in the order it sent them.
    void publish(const std::string& accountId, const IRelayPeer* sender, const RelayFrame& frame);

    /// A frame from another instance: to every connection of the account here.
    void deliverLocal(const std::string& accountId, const RelayFrame& frame);

    /// Closes the connections opened with a token that is no longer valid (empty tokenHash: all
    /// of the account's), here and on the other instances.
    void revoke(const std::string& accountId, const std::string& tokenHash);
    /// The same, here only (a revocation from another instance).
    void disconnect(const std::string& accountId, const std::string& tokenHash);

    /// Set once before the server starts.
    void setBus(IRelayBus* bus) { m_bus = bus; }

    [[nodiscard]] std::size_t connectionCount() const;

    /// Lets go of every connection (the server is stopping).
    void clear();

private:
    void fanOut(const std::string& accountId, const IRelayPeer* except, const RelayFrame& frame);

    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::string, std::vector<std::shared_ptr<IRelayPeer>>> m_peers;
    IRelayBus* m_bus = nullptr;
};

} // namespace tellwave::server
