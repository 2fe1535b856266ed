#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace tellwave {

/// Deepest nesting of arrays and objects a stored value may have. The program's own values are
/// a few levels deep; copying, showing or writing back a much deeper one would use the stack
/// once per level.
inline constexpr std::size_t kMaxStoredDepth = 64;

/// A stored text as a JSON value; nothing when it is not JSON or nests deeper than
/// kMaxStoredDepth, so the reader takes its fallback.
[[nodiscard]] std::optional<nlohmann::json> parseStoredJson(std::string_view text);

} // namespace tellwave
