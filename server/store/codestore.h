#pragma once

#include "store/database.h"
#include "store/storetypes.h"

#include <optional>

namespace tellwave::server {

/// Short-lived codes: emailed sign-in and reset codes, pairing codes and handoff codes. Every
/// claim removes the code in the same statement that finds it, so a code works once even when
/// two instances race for it.
class CodeStore {
public:
    explicit CodeStore(IDatabase& database)
        : m_db(database)
    {}

    /// Replaces any earlier code of that email and purpose.
    void putEmailCode(const std::string& email, const std::string& purpose, const std::string& code,
                      std::int64_t expiresAt);
    /// A code allows maxAttempts wrong tries; the right one uses it up.
    [[nodiscard]] CodeCheck checkEmailCode(const std::string& email, const std::string& purpose,
                                           const std::string& code, std::int64_t now,
                                           int maxAttempts);

    /// A six-digit code unique among the live ones.
    [[nodiscard]] std::string createPairCode(const std::string& accountId,
                                             const std::string& deskId, const std::string& deskName,
                                             std::int64_t now, std::int64_t lifetimeMs);
    [[nodiscard]] std::optional<PairClaim> claimPairCode(const std::string& code, std::int64_t now);

    [[nodiscard]] std::string createHandoffCode(const std::string& accountId, std::int64_t now,
                                                std::int64_t lifetimeMs);
    /// The account the code was made for.
    [[nodiscard]] std::optional<std::string> claimHandoffCode(const std::string& code,
                                                              std::int64_t now);

private:
    IDatabase& m_db;
};

} // namespace tellwave::server
