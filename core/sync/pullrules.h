#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

// One page of the account's change feed and how it merges into this device's lists.

namespace tellwave::sync {

struct PullPage {
    /// The pulled scripts, as the service sent them (objects with an `id` only).
    nlohmann::json scripts = nlohmann::json::array();
    std::int64_t cursor = 0;
    bool more = false;
};

/// The answer of a pull; nothing when it has no `cursor` or no list (a malformed answer).
[[nodiscard]] std::optional<PullPage> readPullPage(const nlohmann::json& body);

/// `list` with the pulled scripts merged in order: ids in `leaveAlone` are skipped; one with
/// `deletedAt` removes the local script; otherwise it is stored when unknown (appended) or when
/// its version is higher than the local one (replaced in place). Stored copies keep only the
/// record's fields.
[[nodiscard]] nlohmann::json mergePulled(const nlohmann::json& list, const nlohmann::json& pulled,
                                         const std::set<std::string>& leaveAlone = {});

/// The folder list with the `folder` of every pulled script that is not deleted added when
/// missing; nothing when no name was added.
[[nodiscard]] std::optional<nlohmann::json> addPulledFolders(const nlohmann::json& folders,
                                                             const nlohmann::json& pulled);

} // namespace tellwave::sync
