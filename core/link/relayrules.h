#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tellwave {

/// The relay's WebSocket address for an account service origin: same host and port, `wss` for
/// an `https` origin and `ws` for `http`, path `/api/link`, the token and the link id in the
/// query. Empty for an origin that is neither.
[[nodiscard]] std::string relayAddress(std::string_view apiOrigin, std::string_view token,
                                       std::string_view deviceId);

/// How long the relay waits before its next connection after `failures` in a row (the first
/// reconnection has 0 behind it): 1, 2, 5 and 10 s, then 10 s for ever.
[[nodiscard]] std::int64_t relayReconnectDelay(int failures);

} // namespace tellwave
