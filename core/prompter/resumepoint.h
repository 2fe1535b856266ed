#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tellwave {

/// The unfinished take, kept in `tellwave.take` while a take runs.
struct ResumePoint {
    std::string scriptId;
    std::string title;
    std::int64_t cursor = 0;
    std::int64_t elapsedMs = 0;
    std::int64_t savedAt = 0; ///< milliseconds since the epoch

    /// Twelve hours.
    static constexpr std::int64_t validFor = 43200000;

    /// Written less than twelve hours before `now`.
    [[nodiscard]] bool validAt(std::int64_t now) const { return now - savedAt < validFor; }

    bool operator==(const ResumePoint&) const = default;
};

[[nodiscard]] nlohmann::json resumePointToJson(const ResumePoint& point);
/// Nothing unless the value is an object with a string `scriptId` and numeric `savedAt`.
[[nodiscard]] std::optional<ResumePoint> resumePointFromJson(const nlohmann::json& value);

} // namespace tellwave
