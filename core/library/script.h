#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// The title of a script the user gave none.
inline constexpr std::string_view kUntitledScript = "Untitled script";

/// One script of the library, stored as a JSON object with exactly these field names.
struct Script {
    std::string id;
    std::string title{kUntitledScript};
    std::string folder;
    std::vector<std::string> tags;
    std::string body;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    /// The account service's version; absent until the sync client writes one.
    std::optional<std::int64_t> version;

    bool operator==(const Script&) const = default;
};

/// Reads a stored record leniently: missing or mistyped fields take their defaults, so one odd
/// record written by another program never hides the rest of the library.
[[nodiscard]] Script scriptFromJson(const nlohmann::json& value);
/// `base` (the stored object, possibly empty) with the record's fields written over it, so
/// fields this program does not know survive a save.
[[nodiscard]] nlohmann::json scriptToJson(const Script& script,
                                          nlohmann::json base = nlohmann::json::object());
/// Every object of a stored list as a record; anything that is not an object is skipped.
[[nodiscard]] std::vector<Script> scriptsFromJson(const nlohmann::json& list);

/// The title as lists show it: "Untitled script" for an empty one.
[[nodiscard]] std::string displayTitle(std::string_view title);

} // namespace tellwave
