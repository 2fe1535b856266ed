#pragma once

#include "apiclient.h"

#include <cstdint>
#include <string>

namespace tellwave::server::test {

/// Behaviours both storage back ends must show; each adds GoogleTest failures of its own.
/// `second` may be the same instance as `first` or another one on the same database.

/// Versions, conflicts, tombstones and the cursor, for a fresh account.
void expectSyncVersionsAndConflicts(const ApiClient& first, const ApiClient& second,
                                    const std::string& token);

/// More changes than a page: every script once, in pages, with `more` until the end.
void expectPagedPull(const ApiClient& api, const std::string& token, int scripts);

/// A frame from one connection reaches the account's others (on either instance) in order, and
/// never a connection of another account.
void expectRelayFanOut(std::uint16_t firstPort, std::uint16_t secondPort, const std::string& tokenA,
                       const std::string& tokenB);

/// A script change as the desk pushes it.
[[nodiscard]] nlohmann::json change(const std::string& id, std::int64_t baseVersion,
                                    const std::string& body = "Hello [beat] world");

} // namespace tellwave::server::test
