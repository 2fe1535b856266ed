#include "store/accountstore.h"

#include "auth/secrets.h"
#include "util/clock.h"

namespace tellwave::server {
namespace {

Account accountFrom(const SqlRow& row)
{
    Account account{row.text(0), row.text(1), row.text(2), std::nullopt};
    if (!row.isNull(3)) {
        account.passwordHash = row.text(3);
    }
    return account;
}

} // namespace

std::optional<Account> AccountStore::create(const std::string& email, const std::string& name,
                                            const std::optional<std::string>& passwordHash)
{
    std::optional<Account> created;
    const std::string id = newId();
    m_db.transaction([&](ISqlConnection& c) {
        const auto rows =
            c.query("INSERT INTO accounts (id, email, name, password_hash, created_at) "
                    "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (email) DO NOTHING RETURNING id",
                    {id, email, name, passwordHash ? SqlValue(*passwordHash) : SqlValue(nullptr),
                     std::int64_t{nowMs()}});
        if (!rows.empty()) {
            created = Account{id, email, name, passwordHash};
        }
    });
    return created;
}

std::optional<Account> AccountStore::findByEmail(const std::string& email)
{
    std::optional<Account> found;
    m_db.transaction([&](ISqlConnection& c) {
        const auto rows = c.query(
            "SELECT id, email, name, password_hash FROM accounts WHERE email = $1", {email});
        if (!rows.empty()) {
            found = accountFrom(rows.front());
        }
    });
    return found;
}

std::optional<Account> AccountStore::findById(const std::string& id)
{
    std::optional<Account> found;
    m_db.transaction([&](ISqlConnection& c) {
        const auto rows =
            c.query("SELECT id, email, name, password_hash FROM accounts WHERE id = $1", {id});
        if (!rows.empty()) {
            found = accountFrom(rows.front());
        }
    });
    return found;
}

Account AccountStore::findOrCreate(const std::string& email, const std::string& name)
{
    // Two first sign-ins racing for one email: whichever insert loses finds the winner's row.
    if (auto created = create(email, name, std::nullopt)) {
        return *created;
    }
    if (auto existing = findByEmail(email)) {
        return *existing;
    }
    throw SqlError("account for " + email + " vanished while signing in");
}

void AccountStore::resetPassword(const std::string& accountId, const std::string& passwordHash)
{
    m_db.transaction([&](ISqlConnection& c) {
        c.query("UPDATE accounts SET password_hash = $2 WHERE id = $1", {accountId, passwordHash});
        c.query("DELETE FROM tokens WHERE account_id = $1", {accountId});
    });
}

std::string AccountStore::issueToken(const std::string& accountId)
{
    std::string token = newToken();
    m_db.transaction([&](ISqlConnection& c) {
        c.query("INSERT INTO tokens (hash, account_id, created_at) VALUES ($1, $2, $3)",
                {sha256Hex(token), accountId, std::int64_t{nowMs()}});
    });
    return token;
}

std::optional<Account> AccountStore::accountForToken(const std::string& token)
{
    if (token.empty() || token.size() > 256) {
        return std::nullopt;
    }
    std::optional<Account> found;
    m_db.transaction([&](ISqlConnection& c) {
        const auto rows = c.query("SELECT a.id, a.email, a.name, a.password_hash FROM tokens t "
                                  "JOIN accounts a ON a.id = t.account_id WHERE t.hash = $1",
                                  {sha256Hex(token)});
        if (!rows.empty()) {
            found = accountFrom(rows.front());
        }
    });
    return found;
}

std::optional<std::string> AccountStore::revokeToken(const std::string& token)
{
    std::optional<std::string> revoked;
    m_db.transaction([&](ISqlConnection& c) {
        const auto rows =
            c.query("DELETE FROM tokens WHERE hash = $1 RETURNING account_id", {sha256Hex(token)});
        if (!rows.empty()) {
            revoked = rows.front().text(0);
        }
    });
    return revoked;
}

} // namespace tellwave::server
