#pragma once

#include "relay/relaypeer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tellwave::server {

class RelayHub;

/// Relay frames between instances that share one PostgreSQL: a NOTIFY carries each frame, or
/// names a row of relay_frames when the frame is larger than a notification may hold. Publishing
/// and listening each run on their own thread and connection, off the I/O threads.
class PostgresRelayBus : public IRelayBus {
public:
    PostgresRelayBus(std::string url, RelayHub& hub);
    ~PostgresRelayBus() override;
    PostgresRelayBus(const PostgresRelayBus&) = delete;
    PostgresRelayBus& operator=(const PostgresRelayBus&) = delete;

    /// Connects and listens; throws SqlError when the server refuses.
    void start();
    void stop();

    void publish(const std::string& accountId, const RelayFrame& frame) override;
    void publishRevocation(const std::string& accountId, const std::string& tokenHash) override;

private:
    struct Outgoing {
        std::string accountId;
        RelayFrame frame;
        bool revocation = false; // frame holds the token hash, or "*" for every token
    };
    void publishLoop();
    void listenLoop();

    std::string m_url;
    RelayHub& m_hub;
    std::string m_instanceId;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Outgoing> m_queue;
    std::size_t m_queuedBytes = 0;
    int m_wakeFd = -1;
    void* m_listenConn = nullptr;
    void* m_publishConn = nullptr; // handed to the publisher thread
    std::thread m_publisher;
    std::thread m_listener;
};

} // namespace tellwave::server
