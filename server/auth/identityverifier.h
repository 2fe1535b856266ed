#pragma once

#include "util/result.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tellwave::server {

/// Where a sign-in provider publishes its keys and what its identity tokens must say.
struct ProviderSettings {
    std::string clientId; // the audience; empty: the provider is off
    std::string jwksUrl;
    std::vector<std::string> issuers;
};

struct VerifiedIdentity {
    std::string subject;
    std::string email; // verified by the provider
    std::string name;
};

/// Checks a provider's identity token (a JWT): RS256 signature against the provider's published
/// keys (fetched over HTTP and cached), issuer, audience, expiry and a verified email.
class IdentityVerifier {
public:
    explicit IdentityVerifier(ProviderSettings settings);
    ~IdentityVerifier();
    IdentityVerifier(const IdentityVerifier&) = delete;
    IdentityVerifier& operator=(const IdentityVerifier&) = delete;

    [[nodiscard]] bool enabled() const { return !m_settings.clientId.empty(); }
    [[nodiscard]] const std::string& clientId() const { return m_settings.clientId; }

    /// Blocks on the key fetch: call from the worker pool. nowSeconds is Unix time.
    [[nodiscard]] Result<VerifiedIdentity> verify(const std::string& idToken, long long nowSeconds);

private:
    struct Key;
    std::shared_ptr<Key> keyFor(const std::string& kid);
    bool refreshKeys();

    ProviderSettings m_settings;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<Key>> m_keys;
    std::chrono::steady_clock::time_point m_fetchedAt{};
    bool m_fetched = false;
};

} // namespace tellwave::server
