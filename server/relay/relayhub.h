#pragma once

#include "relay/relaypeer.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace tellwave::server {

/// Who is connected to the relay on this instance, by account. A frame goes to the sender's
/// account only: there is no path from one account's list to another's.
class RelayHub {
public:
    using Clock = std::chrono::steady_clock;
    /// How long a revocation is remembered for connections still being opened: longer than a
    /// sign-in check and a WebSocket handshake may take.
    static constexpr std::chrono::seconds revocationMemory{120};

    /// Taken before a connection's token is checked; handed to join().
    [[nodiscard]] std::uint64_t revocationMark() const;
    /// Adds the connection unless its token (or its account) was revoked after `mark`, or the
    /// revocations since then are no longer all remembered; false means it must be closed.
    /// Without this, a revocation that arrives while the connection is being opened (its token
    /// already checked, the handshake not yet done) would find nothing to close.
    [[nodiscard]] bool join(const std::string& accountId, std::shared_ptr<IRelayPeer> peer,
                            std::uint64_t mark, Clock::time_point now = Clock::now());
    void leave(const std::string& accountId, const IRelayPeer* peer);

    /// To the account's other connections here, then to the other instances. Called from the
    /// sender's own strand, so one sender's frames are queued in the order it sent them.
    void publish(const std::string& accountId, const IRelayPeer* sender, const RelayFrame& frame);

    /// A frame from another instance: to every connection of the account here.
    void deliverLocal(const std::string& accountId, const RelayFrame& frame);

    /// Closes the connections opened with a token that is no longer valid (empty tokenHash: all
    /// of the account's), here and on the other instances.
    void revoke(const std::string& accountId, const std::string& tokenHash);
    /// The same, here only (a revocation from another instance).
    void disconnect(const std::string& accountId, const std::string& tokenHash,
                    Clock::time_point now = Clock::now());

    /// Set once before the server starts.
    void setBus(IRelayBus* bus) { m_bus = bus; }

    [[nodiscard]] std::size_t connectionCount() const;

    /// Lets go of every connection (the server is stopping).
    void clear();

private:
    void fanOut(const std::string& accountId, const IRelayPeer* except, const RelayFrame& frame);

    struct Revocation {
        std::uint64_t mark;
        std::string accountId;
        std::string tokenHash; ///< empty: every token of the account
        Clock::time_point at;
    };
    void forgetOldRevocations(Clock::time_point now);

    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::string, std::vector<std::shared_ptr<IRelayPeer>>> m_peers;
    std::deque<Revocation> m_revocations; ///< oldest first
    std::uint64_t m_lastMark = 0;         ///< the mark of the latest revocation
    std::uint64_t m_forgottenThrough = 0; ///< revocations up to this mark are forgotten
    IRelayBus* m_bus = nullptr;
};

} // namespace tellwave::server
