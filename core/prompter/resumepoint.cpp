/*
 * Converts a ResumePoint to and from JSON. Writing stores every field. Reading requires a string
 * scriptId and a numeric savedAt, takes the title only when it is a string, and reads the numbers
 * leniently: an absent, non-numeric or out-of-range value becomes 0.
 */
#include "prompter/resumepoint.h"

#include <cmath>

namespace tellwave {

namespace {

// Reads a numeric field as a double and rounds it to the nearest integer, so 12.6 becomes 13; a
// missing or non-numeric field yields 0.
std::int64_t number(const nlohmann::json& value, const char* name)
{
    const auto found = value.find(name);
    if (found == value.end() || !found->is_number()) {
        return 0;
    }
    const double read = found->get<double>();
    // Past ±2^62 a double no longer says anything useful about a cursor or a time.
    return std::isfinite(read) && std::fabs(read) < 4.6e18 ? std::llround(read) : 0;
}

} // namespace

nlohmann::json resumePointToJson(const ResumePoint& point)
{
    return {{"scriptId", point.scriptId},
            {"title", point.title},
            {"cursor", point.cursor},
            {"elapsedMs", point.elapsedMs},
            {"savedAt", point.savedAt}};
}

std::optional<ResumePoint> resumePointFromJson(const nlohmann::json& value)
{
    if (!value.is_object() || !value.contains("scriptId") || !value["scriptId"].is_string() ||
        !value.contains("savedAt") || !value["savedAt"].is_number()) {
        return std::nullopt;
    }
    ResumePoint point;
    point.scriptId = value["scriptId"].get<std::string>();
    if (value.contains("title") && value["title"].is_string()) {
        point.title = value["title"].get<std::string>();
    }
    // A negative cursor or elapsed time becomes 0, while savedAt keeps its sign.
    point.cursor = std::max<std::int64_t>(0, number(value, "cursor"));
    point.elapsedMs = std::max<std::int64_t>(0, number(value, "elapsedMs"));
    point.savedAt = number(value, "savedAt");
    return point;
}

} // namespace tellwave
