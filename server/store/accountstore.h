#pragma once

#include "store/database.h"
#include "store/storetypes.h"

#include <optional>

namespace tellwave::server {

/// Accounts and their bearer tokens. Tokens are kept only as SHA-256 hashes: a stolen copy of
/// the database signs no one in.
class AccountStore {
public:
    explicit AccountStore(IDatabase& database)
        : m_db(database)
    {}

    /// None when the email is taken. Emails arrive normalised (trimmed, lower case).
    [[nodiscard]] std::optional<Account> create(const std::string& email, const std::string& name,
                                                const std::optional<std::string>& passwordHash);
    [[nodiscard]] std::optional<Account> findByEmail(const std::string& email);
    [[nodiscard]] std::optional<Account> findById(const std::string& id);
    /// The account of that email, made (without a password) when there is none.
    [[nodiscard]] Account findOrCreate(const std::string& email, const std::string& name);

    /// Sets the password and revokes every token of the account in one step.
    void resetPassword(const std::string& accountId, const std::string& passwordHash);

    /// A new token for the account; the plain text exists only in the answer.
    [[nodiscard]] std::string issueToken(const std::string& accountId);
    [[nodiscard]] std::optional<Account> accountForToken(const std::string& token);
    /// The account whose token it was; none when it was not live.
    std::optional<std::string> revokeToken(const std::string& token);

private:
    IDatabase& m_db;
};

} // namespace tellwave::server
