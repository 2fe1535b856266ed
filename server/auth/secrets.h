#pragma once

#include <string>
#include <string_view>

namespace tellwave::server {

/// 256 random bits as unpadded base64url: a bearer token, shown once and stored only hashed.
[[nodiscard]] std::string newToken();

/// 128 random bits as hex: row ids.
[[nodiscard]] std::string newId();

/// `digits` uniformly drawn decimal digits, leading zeros kept.
[[nodiscard]] std::string newDigits(int digits);

/// SHA-256 as lower-case hex: how tokens and codes are stored.
[[nodiscard]] std::string sha256Hex(std::string_view data);

/// Compares without an early exit, so the time taken tells nothing about the content.
[[nodiscard]] bool equalSecrets(std::string_view a, std::string_view b);

/// Decodes unpadded base64url (JWT parts); an empty optional-like failure gives false.
[[nodiscard]] bool decodeBase64Url(std::string_view text, std::string& out);

} // namespace tellwave::server
