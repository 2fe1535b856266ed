/*
 * Builds the relay's WebSocket address from a service origin and picks the wait before each
 * reconnection.
 */
#include "link/relayrules.h"

#include "util/percent.h"

#include <array>

namespace tellwave {

std::string relayAddress(std::string_view apiOrigin, std::string_view token,
                         std::string_view deviceId)
{
    std::string_view rest;
    std::string scheme;
    if (apiOrigin.starts_with("https://")) {
        scheme = "wss://";
        rest = apiOrigin.substr(8);
    } else if (apiOrigin.starts_with("http://")) {
        scheme = "ws://";
        rest = apiOrigin.substr(7);
    } else {
        return {};
    }
    // Trailing slashes are stripped; an origin that is only a scheme leaves nothing and yields an
    // empty address.
    while (rest.ends_with('/')) {
        rest.remove_suffix(1);
    }
    if (rest.empty()) {
        return {};
    }
    return scheme + std::string(rest) + "/api/link?token=" + percentEncoded(token, false) +
           "&device=" + percentEncoded(deviceId, false);
}

std::int64_t relayReconnectDelay(int failures)
{
    static constexpr std::array<std::int64_t, 4> delays{1000, 2000, 5000, 10000};
    // Example: 2 failures wait 5000 ms, 7 wait 10000 ms, and a negative count waits 1000 ms.
    if (failures < 0) {
        return delays.front();
    }
    return failures < static_cast<int>(delays.size()) ? delays[static_cast<std::size_t>(failures)]
                                                      : delays.back();
}

} // namespace tellwave
