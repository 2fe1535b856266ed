#include "relay/relayhub.h"

#include <algorithm>
#include <mutex>

namespace tellwave::server {

std::uint64_t RelayHub::revocationMark() const
{
    std::shared_lock lock(m_mutex);
    return m_lastMark;
}

bool RelayHub::join(const std::string& accountId, std::shared_ptr<IRelayPeer> peer,
                    std::uint64_t mark, Clock::time_point now)
{
    std::unique_lock lock(m_mutex);
    forgetOldRevocations(now);
    if (mark < m_forgottenThrough) {
        return false;
    }
    for (auto it = m_revocations.rbegin(); it != m_revocations.rend() && it->mark > mark; ++it) {
        if (it->accountId == accountId &&
            (it->tokenHash.empty() || it->tokenHash == peer->tokenHash())) {
            return false;
        }
    }
    m_peers[accountId].push_back(std::move(peer));
    return true;
}

void RelayHub::leave(const std::string& accountId, const IRelayPeer* peer)
{
    std::unique_lock lock(m_mutex);
    auto found = m_peers.find(accountId);
    if (found == m_peers.end()) {
        return;
    }
    std::erase_if(found->second, [&](const auto& entry) { return entry.get() == peer; });
    if (found->second.empty()) {
        m_peers.erase(found);
    }
}

void RelayHub::fanOut(const std::string& accountId, const IRelayPeer* except,
                      const RelayFrame& frame)
{
    std::shared_lock lock(m_mutex);
    auto found = m_peers.find(accountId);
    if (found == m_peers.end()) {
        return;
    }
    for (const auto& peer : found->second) {
        if (peer.get() != except) {
            peer->deliver(frame);
        }
    }
}

void RelayHub::publish(const std::string& accountId, const IRelayPeer* sender,
                       const RelayFrame& frame)
{
    fanOut(accountId, sender, frame);
    if (m_bus) {
        m_bus->publish(accountId, frame);
    }
}

void RelayHub::deliverLocal(const std::string& accountId, const RelayFrame& frame)
{
    fanOut(accountId, nullptr, frame);
}

void RelayHub::revoke(const std::string& accountId, const std::string& tokenHash)
{
    disconnect(accountId, tokenHash);
    if (m_bus) {
        m_bus->publishRevocation(accountId, tokenHash);
    }
}

void RelayHub::forgetOldRevocations(Clock::time_point now)
{
    while (!m_revocations.empty() && now - m_revocations.front().at > revocationMemory) {
        m_forgottenThrough = m_revocations.front().mark;
        m_revocations.pop_front();
    }
}

void RelayHub::disconnect(const std::string& accountId, const std::string& tokenHash,
                          Clock::time_point now)
{
    std::unique_lock lock(m_mutex);
    forgetOldRevocations(now);
    m_revocations.push_back({++m_lastMark, accountId, tokenHash, now});
    auto found = m_peers.find(accountId);
    if (found == m_peers.end()) {
        return;
    }
    for (const auto& peer : found->second) {
        if (tokenHash.empty() || peer->tokenHash() == tokenHash) {
            peer->disconnect();
        }
    }
}

std::size_t RelayHub::connectionCount() const
{
    std::shared_lock lock(m_mutex);
    std::size_t count = 0;
    for (const auto& [account, peers] : m_peers) {
        count += peers.size();
    }
    return count;
}

void RelayHub::clear()
{
    std::unique_lock lock(m_mutex);
    m_peers.clear();
}

} // namespace tellwave::server
