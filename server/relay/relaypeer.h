#pragma once

#include <memory>
#include <string>

namespace tellwave::server {

using RelayFrame = std::shared_ptr<const std::string>;

/// One open relay connection as the hub sees it.
class IRelayPeer {
public:
    virtual ~IRelayPeer() = default;
    /// Queues the frame for sending; safe from any thread, never blocks.
    virtual void deliver(const RelayFrame& frame) = 0;
    /// Closes the connection soon; safe from any thread.
    virtual void disconnect() = 0;
    /// The SHA-256 of the token it was opened with.
    [[nodiscard]] virtual const std::string& tokenHash() const = 0;
};

/// Carries frames to the other instances that serve the same user base.
class IRelayBus {
public:
    virtual ~IRelayBus() = default;
    virtual void publish(const std::string& accountId, const RelayFrame& frame) = 0;
    /// Tells the other instances to close the connections of a revoked token (empty: all of
    /// the account's).
    virtual void publishRevocation(const std::string& accountId, const std::string& tokenHash) = 0;
};

} // namespace tellwave::server
