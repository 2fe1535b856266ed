#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Lenient field readers for stored studio records: a field of the wrong type, or a number that
// is not finite, reads as missing.

namespace tellwave::studiojson {

inline std::optional<std::string> text(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

inline std::optional<double> number(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    const double value = found->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

inline std::optional<std::int64_t> integer(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    if (found->is_number_unsigned()) {
        // Past the signed range the value would wrap round to a negative one.
        const auto value = found->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(INT64_MAX)
                   ? std::optional<std::int64_t>(static_cast<std::int64_t>(value))
                   : std::nullopt;
    }
    if (found->is_number_integer()) {
        return found->get<std::int64_t>();
    }
    const double value = found->get<double>();
    // Past this a double no longer converts to a 64-bit integer.
    constexpr double kLimit = 9.2e18;
    if (!std::isfinite(value) || std::fabs(value) > kLimit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::llround(value));
}

/// A pixel size: a positive whole number that fits an int.
inline std::optional<int> pixels(const nlohmann::json& object, const char* name)
{
    const auto value = integer(object, name);
    constexpr std::int64_t kMaxPixels = 1 << 16;
    if (!value || *value <= 0 || *value > kMaxPixels) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

inline std::optional<bool> boolean(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_boolean()) {
        return std::nullopt;
    }
    return found->get<bool>();
}

/// The field when it is an array, else an empty one.
inline const nlohmann::json& array(const nlohmann::json& object, const char* name)
{
    static const nlohmann::json empty = nlohmann::json::array();
    const auto found = object.find(name);
    return found != object.end() && found->is_array() ? *found : empty;
}

/// The field when it is an object, else nothing.
inline const nlohmann::json* object(const nlohmann::json& value, const char* name)
{
    const auto found = value.find(name);
    return found != value.end() && found->is_object() ? &*found : nullptr;
}

/// One of `choices` or nothing.
inline std::optional<std::string> choice(const nlohmann::json& object, const char* name,
                                         std::initializer_list<const char*> choices)
{
    const auto value = text(object, name);
    if (value) {
        for (const char* c : choices) {
            if (*value == c) {
                return value;
            }
        }
    }
    return std::nullopt;
}

} // namespace tellwave::studiojson
