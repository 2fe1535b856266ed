#pragma once

#include "updates/minisignformat.h"
#include "util/result.h"

#include <filesystem>
#include <span>
#include <variant>

namespace tellwave::updates {

/// Checks minisign signatures (Ed25519 through libsodium; both the legacy and the pre-hashed
/// form) against one trusted public key. Failures say why, for the developer's log.
class MinisignVerifier {
public:
    explicit MinisignVerifier(MinisignPublicKey key);

    /// Whether `signature` was made over `data` by the trusted key, trusted comment included.
    [[nodiscard]] Result<std::monostate> verify(const MinisignSignature& signature,
                                                std::span<const std::uint8_t> data) const;
    /// The same for a file, read in pieces for a pre-hashed signature.
    [[nodiscard]] Result<std::monostate> verifyFile(const MinisignSignature& signature,
                                                    const std::filesystem::path& file) const;

private:
    [[nodiscard]] Result<std::monostate> verifySigned(const MinisignSignature& signature,
                                                      std::span<const std::uint8_t> message) const;

    MinisignPublicKey m_key;
};

} // namespace tellwave::updates
