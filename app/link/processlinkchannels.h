#pragma once

#include <memory>

namespace tellwave {

class LinkChannelHub;

/// The hub every window of this process joins: the host's once it has set one, else one that
/// reaches this process's windows only (tests without a host).
[[nodiscard]] std::shared_ptr<LinkChannelHub> processLinkChannels();
/// The host keeps its hub alive; the process only refers to it.
void setProcessLinkChannels(std::weak_ptr<LinkChannelHub> hub);

} // namespace tellwave
