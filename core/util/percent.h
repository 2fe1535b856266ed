#pragma once

#include <optional>
#include <string>
#include <string_view>

// Percent-encoding of addresses and form values, for the interface's router and the service.

namespace tellwave {

/// 0–15 for a hexadecimal digit of either case, -1 for anything else.
[[nodiscard]] int hexDigitValue(char c) noexcept;

/// The decoded text, or nothing when an escape is malformed (a request to refuse).
[[nodiscard]] std::optional<std::string> percentDecoded(std::string_view text, bool plusIsSpace);

/// The decoded text, with a malformed escape kept as written (an address that should still open).
[[nodiscard]] std::string percentDecodedLeniently(std::string_view text, bool plusIsSpace);

/// Everything but the unreserved characters (letters, digits, "-._~") as %XX; a space as "+"
/// when `spaceAsPlus`, as in a query.
[[nodiscard]] std::string percentEncoded(std::string_view text, bool spaceAsPlus);

} // namespace tellwave
