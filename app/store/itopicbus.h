#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tellwave {

/// Lines of text under a topic (the link's messages), carried to the other processes of the
/// program on this machine beside the store's changes. A line is never delivered back to the
/// process that published it, and is never more than one line: a text holding a newline is
/// dropped.
class ITopicBus {
public:
    using TopicReceiver = std::function<void(std::string_view text)>;

    virtual ~ITopicBus() = default;

    virtual void publishTopic(std::string_view topic, std::string_view text) = 0;
    /// Replaces the topic's one receiver; an empty one stops its delivery.
    virtual void setTopicReceiver(const std::string& topic, TopicReceiver receiver) = 0;
};

} // namespace tellwave
