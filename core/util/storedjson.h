#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tellwave {

/// Deepest nesting of arrays and objects a stored value may have. The program's own values are
/// a few levels deep; copying, showing or writing back a much deeper one would use the stack
/// once per level.
inline constexpr std::size_t kMaxStoredDepth = 64;

/// A stored text as a JSON value; nothing when it is not JSON or nests deeper than
/// kMaxStoredDepth, so the reader takes its fallback.
[[nodiscard]] std::optional<nlohmann::json> parseStoredJson(std::string_view text);

/// The text at `key` of a stored record; empty when the value is not a record, or the field is
/// absent or not text.
[[nodiscard]] std::string textField(const nlohmann::json& record, std::string_view key);
/// The whole number at `key` of a stored record (a time, a count); none when absent, not a
/// number, not finite, or too large to be one (beyond ±2^62).
[[nodiscard]] std::optional<std::int64_t> wholeNumberField(const nlohmann::json& record,
                                                           std::string_view key);

} // namespace tellwave
