/*
 * Holds the update banner's rules as pure functions of their inputs: which screens hide it, when a
 * check is due, and whether a snooze stored as JSON {version, until} suppresses an offer.
 */
#include "updates/updatebanner.h"

#include <cmath>

namespace tellwave {

bool updateBannerHiddenOn(std::string_view path)
{
    // "/studio/" itself does not hide the banner; only a path with something after those eight
    // characters does.
    return path.starts_with("/prompter/play") || path.starts_with("/app/live") ||
           (path.starts_with("/studio/") && path.size() > 8);
}

bool updateBannerCheckDue(std::optional<std::int64_t> lastCheck, std::int64_t now)
{
    return !lastCheck || now - *lastCheck >= kUpdateBannerCheckEvery;
}

bool updateOfferShown(const UpdateOffer& offer, const nlohmann::json& snooze, std::int64_t now)
{
    // An offer with no version never shows; a snooze that is not an object suppresses nothing.
    if (offer.version.empty() || !snooze.is_object()) {
        return !offer.version.empty();
    }
    const auto version = snooze.find("version");
    const auto until = snooze.find("until");
    const bool sameVersion =
        version != snooze.end() && version->is_string() && *version == offer.version;
    // A snooze with until equal to now has already run out, and a missing, non-numeric or
    // non-finite until never holds.
    const bool stillSnoozed = until != snooze.end() && until->is_number() &&
                              std::isfinite(until->get<double>()) &&
                              until->get<double>() > static_cast<double>(now);
    return !(sameVersion && stillSnoozed);
}

nlohmann::json updateSnooze(const UpdateOffer& offer, std::int64_t now)
{
    return {{"version", offer.version}, {"until", now + kUpdateSnoozeFor}};
}

} // namespace tellwave
