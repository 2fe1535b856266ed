#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tellwave {

/// The road between windows of the program on one machine. It delivers each message to every
/// other bus and never back to the sender; its owner hands what arrives to
/// `LinkBus::receive(message, false, now)`.
class IBroadcastChannel {
public:
    IBroadcastChannel() = default;
    virtual ~IBroadcastChannel() = default;
    IBroadcastChannel(const IBroadcastChannel&) = delete;
    IBroadcastChannel& operator=(const IBroadcastChannel&) = delete;
    IBroadcastChannel(IBroadcastChannel&&) = delete;
    IBroadcastChannel& operator=(IBroadcastChannel&&) = delete;
    /// Takes the message or drops it; sending never reports failure.
    virtual void post(const nlohmann::json& message) = 0;
};

/// A road to other devices (the relay), carrying messages as JSON text.
class IRemoteTransport {
public:
    /// Each incoming text, with the time it arrived (ms since epoch): the bus keeps no clock.
    using TextHandler = std::function<void(std::string_view text, std::int64_t now)>;

    IRemoteTransport() = default;
    virtual ~IRemoteTransport() = default;
    IRemoteTransport(const IRemoteTransport&) = delete;
    IRemoteTransport& operator=(const IRemoteTransport&) = delete;
    IRemoteTransport(IRemoteTransport&&) = delete;
    IRemoteTransport& operator=(IRemoteTransport&&) = delete;
    /// Takes the text or drops it (a relay that is not open drops it); nothing is queued here.
    virtual void send(const std::string& text) = 0;
    /// Replaces the one handler; an empty one detaches the bus.
    virtual void setHandler(TextHandler handler) = 0;
};

} // namespace tellwave
