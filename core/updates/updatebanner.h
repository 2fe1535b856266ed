#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// The interface's update banner, for installations updated by hand: when it checks, where it
// hides, and whether an offer shows given the reader's "Not now".

namespace tellwave {

inline constexpr std::int64_t kUpdateBannerCheckEvery = 3600000;
inline constexpr std::int64_t kUpdateSnoozeFor = 86400000;

/// What the interface's update source offers.
struct UpdateOffer {
    std::string version;
    std::string url;
};

/// Hidden on the prompter, live control and take editor screens.
[[nodiscard]] bool updateBannerHiddenOn(std::string_view path);
/// The first check of a window always runs; later ones an hour apart.
[[nodiscard]] bool updateBannerCheckDue(std::optional<std::int64_t> lastCheck, std::int64_t now);
/// Shown unless `tellwave.updateSnooze` holds the same version until a later time.
[[nodiscard]] bool updateOfferShown(const UpdateOffer& offer, const nlohmann::json& snooze,
                                    std::int64_t now);
/// "Not now": this version, for a day.
[[nodiscard]] nlohmann::json updateSnooze(const UpdateOffer& offer, std::int64_t now);

} // namespace tellwave
