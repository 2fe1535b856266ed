#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave::updates {

/// A minisign public key: the key id the signatures name and the Ed25519 key.
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};

    bool operator==(const MinisignPublicKey&) const = default;
};

/// A minisign signature file. `prehashed` ("ED") signs the BLAKE2b-512 digest of the file, the
/// legacy form ("Ed") the file itself; the global signature covers the signature followed by the
/// trusted comment, so the comment cannot be changed either.
struct MinisignSignature {
    bool prehashed = false;
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;
    std::array<std::uint8_t, 64> globalSignature{};

    bool operator==(const MinisignSignature&) const = default;
};

/// Standard base64 with padding; nothing when the text is anything else.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

/// The key from minisign's public key file, from its one base64 line alone, or from the whole
/// file written as base64 (152 characters, the form the program's build setting takes).
[[nodiscard]] std::optional<MinisignPublicKey> parseMinisignPublicKey(std::string_view text);

/// A `.minisig` file's text, or that text written as base64.
[[nodiscard]] std::optional<MinisignSignature> parseMinisignSignature(std::string_view text);

} // namespace tellwave::updates
