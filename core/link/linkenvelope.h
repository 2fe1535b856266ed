#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tellwave {

/// The routing fields of a link message, read in place: the views point into the message.
struct LinkEnvelope {
    std::string_view type;
    std::string_view from;
    std::optional<std::string_view> mid;
    std::optional<std::string_view> to;
};

/// Longest `mid` accepted. The bus's own are at most 26 characters; remembering 2000 ids of
/// any length would let one sender hold memory without limit.
inline constexpr std::size_t kMaxMidLength = 64;

/// The envelope of a message, or nothing when it is not one the link can route: not an object,
/// without a `type` or a `from` (non-empty texts), with a `to` or `mid` that is not a text, or a
/// `mid` longer than kMaxMidLength.
[[nodiscard]] std::optional<LinkEnvelope> readEnvelope(const nlohmann::json& message);

/// A text from a remote transport as a message value; nothing when it is not JSON or nests
/// too deep to handle safely.
[[nodiscard]] std::optional<nlohmann::json> parseLinkText(std::string_view text);

/// A new message id: `random` in lower-case base 36, then `now` (ms since epoch) in base 36.
/// Only uniqueness across windows and devices matters; the caller supplies the randomness.
[[nodiscard]] std::string newMessageId(std::uint64_t random, std::int64_t now);

} // namespace tellwave
