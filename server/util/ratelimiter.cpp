/*
 * Keeps per-key token buckets behind one mutex, plus the key a client address is counted under.
 * allow() prunes stale buckets, creates a full bucket for an unseen key, refills by elapsed time
 * and takes one token. prune() does its work at most once a minute, unless the map has reached
 * 100000 keys.
 */
#include "util/ratelimiter.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

namespace tellwave::server {

// An interval below 1 ms is raised to 1, so the refill division never divides by zero.
RateLimiter::RateLimiter(double burst, std::int64_t intervalMs)
    : m_burst(burst)
    , m_intervalMs(std::max<std::int64_t>(intervalMs, 1))
{}

bool RateLimiter::allow(const std::string& key, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    prune(nowMs);
    // A new key starts full and is charged at once, so a burst of 5 leaves 4.
    auto [it, fresh] = m_buckets.try_emplace(key, Bucket{m_burst, nowMs});
    Bucket& bucket = it->second;
    // The refill is the elapsed time divided by the interval, capped at burst. With a 1000 ms
    // interval, 2500 ms adds 2.5 tokens. A time earlier than the last update leaves the bucket
    // untouched.
    if (!fresh && nowMs > bucket.updatedMs) {
        const double refill =
            static_cast<double>(nowMs - bucket.updatedMs) / static_cast<double>(m_intervalMs);
        bucket.tokens = std::min(m_burst, bucket.tokens + refill);
        bucket.updatedMs = nowMs;
    }
    if (bucket.tokens < 1.0) {
        return false;
    }
    bucket.tokens -= 1.0;
    return true;
}

void RateLimiter::prune(std::int64_t nowMs)
{
    // A bucket that has refilled completely says nothing a fresh one wouldn't: drop it, so
    // memory follows the active keys only.
    const std::int64_t fullAfter =
        static_cast<std::int64_t>(m_burst * static_cast<double>(m_intervalMs));
    if (nowMs - m_lastPruneMs < 60000 && m_buckets.size() < 100000) {
        return;
    }
    m_lastPruneMs = nowMs;
    // fullAfter is how long an empty bucket takes to refill. A burst of 5 at 1000 ms gives 5000
    // ms.
    std::erase_if(m_buckets,
                  [&](const auto& entry) { return nowMs - entry.second.updatedMs >= fullAfter; });
}

std::string addressKey(const std::string& address)
{
    std::array<unsigned char, 16> bytes{};
    // Text without a colon, or text that does not parse as IPv6, is its own key, so IPv4 text
    // passes through unchanged.
    if (address.find(':') == std::string::npos ||
        inet_pton(AF_INET6, address.c_str(), bytes.data()) != 1) {
        return address;
    }
    // An IPv4-mapped address is the IPv4 client it maps.
    static constexpr std::array<unsigned char, 12> mapped = {0, 0, 0, 0, 0,    0,
                                                             0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(mapped.begin(), mapped.end(), bytes.begin())) {
        return std::to_string(bytes[12]) + '.' + std::to_string(bytes[13]) + '.' +
               std::to_string(bytes[14]) + '.' + std::to_string(bytes[15]);
    }
    // Keeps the first 8 bytes and zeroes the rest, so every address in one /64 prints as the same
    // prefix text with "/64" appended.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    std::array<char, INET6_ADDRSTRLEN> text{};
    inet_ntop(AF_INET6, bytes.data(), text.data(), text.size());
    return std::string(text.data()) + "/64";
}

} // namespace tellwave::server
