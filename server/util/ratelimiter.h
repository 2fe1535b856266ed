#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tellwave::server {

/// Token buckets by key: `burst` tries at once, then one every `intervalMs`. Time is passed in.
class RateLimiter {
public:
    RateLimiter(double burst, std::int64_t intervalMs);

    /// Takes one try from the key's bucket; false when it is empty.
    [[nodiscard]] bool allow(const std::string& key, std::int64_t nowMs);

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t updatedMs = 0;
    };
    void prune(std::int64_t nowMs);

    double m_burst;
    std::int64_t m_intervalMs;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
    std::int64_t m_lastPruneMs = 0;
};

/// The key an address is limited under: IPv4 as it is, IPv6 by its /64, since one user
/// commonly holds a whole /64.
[[nodiscard]] std::string addressKey(const std::string& address);

} // namespace tellwave::server
