#pragma once

#include "link/linktransport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace tellwave {

class ITopicBus;
class LinkChannel;

/// The road between the links of every window of the program on this machine: windows of this
/// process hear a message through `post` (later, on the windows' thread), other processes
/// through the topic bus. A message never comes back to the channel that posted it.
class LinkChannelHub {
public:
    /// Runs a task later on the windows' thread.
    using Post = std::function<void(std::function<void()>)>;

    /// `bus` may be null: then only this process's windows hear each other.
    LinkChannelHub(Post post, std::shared_ptr<ITopicBus> bus);
    ~LinkChannelHub();
    LinkChannelHub(const LinkChannelHub&) = delete;
    LinkChannelHub& operator=(const LinkChannelHub&) = delete;
    LinkChannelHub(LinkChannelHub&&) = delete;
    LinkChannelHub& operator=(LinkChannelHub&&) = delete;

    /// A channel for one link. Closing it is destroying it.
    [[nodiscard]] std::unique_ptr<LinkChannel> open();

private:
    friend class LinkChannel;
    struct Shared;

    void post(const LinkChannel& from, const nlohmann::json& message);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<ITopicBus> m_bus;
};

/// One link's end of the hub.
class LinkChannel final : public IBroadcastChannel {
public:
    using Receiver = std::function<void(const nlohmann::json& message)>;

    ~LinkChannel() override;
    LinkChannel(const LinkChannel&) = delete;
    LinkChannel& operator=(const LinkChannel&) = delete;
    LinkChannel(LinkChannel&&) = delete;
    LinkChannel& operator=(LinkChannel&&) = delete;

    void post(const nlohmann::json& message) override;
    /// Where messages from the other links go.
    void setReceiver(Receiver receiver);

private:
    friend class LinkChannelHub;
    LinkChannel(LinkChannelHub& hub, std::weak_ptr<LinkChannelHub::Shared> shared,
                std::uint64_t id);

    LinkChannelHub* m_hub;
    std::weak_ptr<LinkChannelHub::Shared> m_shared;
    std::uint64_t m_id;
};

} // namespace tellwave
