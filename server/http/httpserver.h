#pragma once

#include "util/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tellwave::server {

class Router;
class RelayHub;
class WorkerPool;

struct HttpServerSettings {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8787; // 0: any free port
    std::string tlsCertFile;   // both set: TLS on every connection
    std::string tlsKeyFile;
    std::size_t ioThreads = 2;
    std::size_t maxBodyBytes = 32u << 20;
    std::size_t maxFrameBytes = 48u << 20;
    // Unsent relay data one connection may hold before it is closed as too slow.
    std::size_t relayQueueLimit = 128u << 20;
    int relayIdleSeconds = 60; // a ping goes out after half of it; no answer closes
    std::string webOrigin;     // the website, allowed to call from its pages (CORS)
};

/// Answers the account from a relay token, or none; runs on the worker pool.
using RelayAuthenticator = std::function<std::optional<std::string>(const std::string& token)>;

/// HTTP/1.1 and WebSocket on one port (with TLS when configured). Requests go to the router on
/// the worker pool; upgrades at /api/link become relay connections.
class HttpServer {
public:
    HttpServer(HttpServerSettings settings, const Router& router, WorkerPool& workers,
               RelayHub& hub, RelayAuthenticator authenticate);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Binds and starts the I/O threads; answers the port bound.
    [[nodiscard]] Result<std::uint16_t> start();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tellwave::server
