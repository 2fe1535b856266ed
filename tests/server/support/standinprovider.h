#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace tellwave::server::test {

/// A sign-in provider stand-in on 127.0.0.1: an RSA key of its own, its JWKS served over HTTP,
/// and identity tokens signed with it (or with a key it does not publish, for forgeries).
class StandInProvider {
public:
    StandInProvider();
    ~StandInProvider();
    StandInProvider(const StandInProvider&) = delete;
    StandInProvider& operator=(const StandInProvider&) = delete;

    [[nodiscard]] std::string jwksUrl() const;
    [[nodiscard]] int keyFetches() const { return m_fetches; }

    /// A token over these claims; forged: signed by an unpublished key under the published kid.
    [[nodiscard]] std::string token(const nlohmann::json& claims, bool forged = false,
                                    const std::string& alg = "RS256") const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::atomic<int> m_fetches{0};
};

} // namespace tellwave::server::test
