#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tellwave::server::test {

/// A WebSocket client of /api/link. Frames are read as they come on a thread of its own and
/// queued, so a read that times out loses nothing and leaves the client usable.
class RelayClient {
public:
    /// Throws when the upgrade is refused (tryConnect tells the status). A client that does not
    /// read takes nothing off its socket until closedByServer() is asked: a slow device.
    RelayClient(std::uint16_t port, const std::string& token, const std::string& device,
                bool reading = true);
    ~RelayClient();
    RelayClient(const RelayClient&) = delete;
    RelayClient& operator=(const RelayClient&) = delete;

    /// The HTTP status the upgrade was answered with (101 when it worked).
    static int tryConnect(std::uint16_t port, const std::string& token, const std::string& device);

    void send(const std::string& text);
    void sendBinary(const std::string& bytes);
    /// The next text frame, or none when nothing came within the timeout or the socket closed.
    std::optional<std::string> read(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Whether the server has closed the connection (reads until it does, bounded).
    bool closedByServer(std::chrono::milliseconds timeout);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tellwave::server::test
