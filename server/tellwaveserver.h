#pragma once

#include "serveroptions.h"
#include "util/result.h"

#include <cstdint>
#include <memory>

namespace tellwave::server {

/// The whole service, assembled from its options: storage (migrated at start), the worker pool,
/// the relay and the HTTP server. The program and the tests both start it this way.
class TellwaveServer {
public:
    explicit TellwaveServer(ServerOptions options);
    ~TellwaveServer();
    TellwaveServer(const TellwaveServer&) = delete;
    TellwaveServer& operator=(const TellwaveServer&) = delete;

    /// Answers the port it listens on, or why it cannot serve.
    [[nodiscard]] Result<std::uint16_t> start();
    void stop();

    [[nodiscard]] std::size_t relayConnections() const;

private:
    struct Parts;
    ServerOptions m_options;
    std::unique_ptr<Parts> m_parts;
};

} // namespace tellwave::server
