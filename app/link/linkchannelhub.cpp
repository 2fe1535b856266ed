/*
 * Connects the links of this process's windows and, through an optional topic bus, of other
 * processes. Each open() adds an entry to the shared list and returns a channel holding only a
 * weak pointer to it. A post queues delivery to the other local entries through the Post function,
 * and also publishes the JSON text on the "link" topic. Messages coming in from that topic go to
 * every local channel. Queued tasks and bus callbacks also hold weak pointers, so once the hub is
 * destroyed they, and the channels' posts, do nothing.
 */
#include "link/linkchannelhub.h"

#include "store/itopicbus.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tellwave {

namespace {

constexpr std::string_view kTopic = "link";

} // namespace

/// What posted deliveries and channels need after the hub may have gone.
struct LinkChannelHub::Shared {
    struct Entry {
        std::uint64_t id;
        LinkChannel::Receiver receiver;
    };

    Post post;
    std::vector<Entry> channels;
    std::uint64_t nextId = 1;

    /// To every channel but `except` that is still open when the delivery runs.
    void deliver(std::uint64_t except, const nlohmann::json& message)
    {
        // A receiver may open or close channels: walk a copy of the ids.
        std::vector<std::uint64_t> ids;
        // Delivery works from a copy of the ids, since a receiver may open or close channels
        // during the loop.
        ids.reserve(channels.size());
        for (const Entry& entry : channels) {
            if (entry.id != except) {
                ids.push_back(entry.id);
            }
        }
        for (const std::uint64_t id : ids) {
            const auto it = std::find_if(channels.begin(), channels.end(),
                                         [id](const Entry& entry) { return entry.id == id; });
            // Each id is looked up again, so a channel closed by an earlier receiver is skipped.
            if (it != channels.end() && it->receiver) {
                // A copy is called, so a receiver that replaces itself or closes its channel does
                // not destroy the running function.
                const LinkChannel::Receiver receiver = it->receiver;
                receiver(message);
            }
        }
    }
};

LinkChannelHub::LinkChannelHub(Post post, std::shared_ptr<ITopicBus> bus)
    : m_shared(std::make_shared<Shared>())
    , m_bus(std::move(bus))
{
    m_shared->post = std::move(post);
    if (m_bus) {
        std::weak_ptr<Shared> weak = m_shared;
        m_bus->setTopicReceiver(std::string(kTopic), [weak](std::string_view text) {
            const auto shared = weak.lock();
            if (!shared) {
                return;
            }
            // Parsing does not throw: text that is not JSON, and JSON that is not an object, are
            // dropped.
            nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
            if (message.is_object()) {
                // Ids start at 1, so excluding 0 sends messages from other processes to every
                // local channel.
                shared->deliver(0, message);
            }
        });
    }
}

LinkChannelHub::~LinkChannelHub()
{
    if (m_bus) {
        m_bus->setTopicReceiver(std::string(kTopic), nullptr);
    }
}

std::unique_ptr<LinkChannel> LinkChannelHub::open()
{
    // Ids only grow and are never reused, so a stale id cannot match a newer channel.
    const std::uint64_t id = m_shared->nextId++;
    m_shared->channels.push_back({id, nullptr});
    return std::unique_ptr<LinkChannel>(new LinkChannel(*this, m_shared, id));
}

void LinkChannelHub::post(const LinkChannel& from, const nlohmann::json& message)
{
    // With one channel only the poster exists, and it is excluded anyway, so no task is queued.
    if (m_shared->channels.size() > 1) {
        std::weak_ptr<Shared> weak = m_shared;
        m_shared->post([weak, from = from.m_id, message] {
            if (const auto shared = weak.lock()) {
                shared->deliver(from, message);
            }
        });
    }
    if (m_bus) {
        // Publishing does not depend on the local channel count: other processes hear even a lone
        // window.
        m_bus->publishTopic(kTopic, message.dump());
    }
}

LinkChannel::LinkChannel(LinkChannelHub& hub, std::weak_ptr<LinkChannelHub::Shared> shared,
                         std::uint64_t id)
    : m_hub(&hub)
    , m_shared(std::move(shared))
    , m_id(id)
{}

LinkChannel::~LinkChannel()
{
    if (const auto shared = m_shared.lock()) {
        std::erase_if(shared->channels, [this](const auto& entry) { return entry.id == m_id; });
    }
}

void LinkChannel::post(const nlohmann::json& message)
{
    // Once the shared state has expired, the hub is gone and `m_hub` must not be touched.
    if (!m_shared.expired()) {
        m_hub->post(*this, message);
    }
}

void LinkChannel::setReceiver(Receiver receiver)
{
    if (const auto shared = m_shared.lock()) {
        for (auto& entry : shared->channels) {
            if (entry.id == m_id) {
                entry.receiver = std::move(receiver);
            }
        }
    }
}

} // namespace tellwave
