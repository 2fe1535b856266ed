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
};

/// Carries frames to the other instances that serve the same user base.
class IRelayBus {
public:
    virtual ~IRelayBus() = default;
    virtual void publish(const std::string& accountId, const RelayFrame& frame) = 0;
};

} // namespace tellwave::server
