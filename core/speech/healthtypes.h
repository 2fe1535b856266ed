#pragma once

#include <cstdint>
#include <string_view>

namespace tellwave {

enum class Health { ok, assist };

/// Why the prompter assists: the microphone, the speech engine, or talking that yields no words.
enum class HealthReason { none, mic, engine, stall };

/// The published state of speech health. A new one (with a new `since`) is made only when the
/// health or the reason changes.
struct HealthState {
    Health health = Health::ok;
    HealthReason reason = HealthReason::none;
    std::int64_t since = 0; ///< milliseconds

    bool operator==(const HealthState&) const = default;
};

/// "ok" or "assist".
[[nodiscard]] constexpr std::string_view healthName(Health health)
{
    return health == Health::ok ? "ok" : "assist";
}

/// "mic", "engine" or "stall"; empty for none.
[[nodiscard]] constexpr std::string_view reasonName(HealthReason reason)
{
    switch (reason) {
    case HealthReason::mic:
        return "mic";
    case HealthReason::engine:
        return "engine";
    case HealthReason::stall:
        return "stall";
    case HealthReason::none:
        break;
    }
    return {};
}

} // namespace tellwave
