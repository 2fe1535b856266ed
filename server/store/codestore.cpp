/*
 * Keeps one-time codes in the database: emailed codes per email and purpose, six-digit pairing
 * codes and long handoff codes. Every operation runs in its own transaction. Emailed and handoff
 * codes are stored only as SHA-256 hashes, while pairing codes are stored as they are. Each claim
 * deletes the row in the statement that reads it, so a second claim of the same code finds
 * nothing.
 */
#include "store/codestore.h"

#include "auth/secrets.h"

namespace tellwave::server {
namespace {

// The newline between email and code ties the hash to the email, so the same digits sent to two
// addresses give different stored hashes.
std::string emailCodeHash(const std::string& email, const std::string& code)
{
    return sha256Hex(email + '\n' + code);
}

} // namespace

void CodeStore::putEmailCode(const std::string& email, const std::string& purpose,
                             const std::string& code, std::int64_t expiresAt)
{
    m_db.transaction([&](ISqlConnection& c) {
        // The upsert keeps one row per email and purpose. A new code overwrites the hash and
        // expiry and sets attempts back to 0, so a fresh code starts with a full allowance.
        c.query("INSERT INTO email_codes (email, purpose, code_hash, expires_at, attempts) "
                "VALUES ($1, $2, $3, $4, 0) ON CONFLICT (email, purpose) DO UPDATE SET "
                "code_hash = excluded.code_hash, expires_at = excluded.expires_at, attempts = 0",
                {email, purpose, emailCodeHash(email, code), expiresAt});
    });
}

CodeCheck CodeStore::checkEmailCode(const std::string& email, const std::string& purpose,
                                    const std::string& code, std::int64_t now, int maxAttempts)
{
    CodeCheck outcome = CodeCheck::Invalid;
    m_db.transaction([&](ISqlConnection& c) {
        // Count the try first: the row lock this takes keeps two racing guesses apart.
        const auto rows = c.query("UPDATE email_codes SET attempts = attempts + 1 "
                                  "WHERE email = $1 AND purpose = $2 "
                                  "RETURNING code_hash, expires_at, attempts",
                                  {email, purpose});
        // No row means no code was ever put, or it was already used up by an accepted try.
        if (rows.empty()) {
            outcome = CodeCheck::Invalid;
            return;
        }
        const SqlRow& row = rows.front();
        // Limits are checked before expiry and before comparing. With maxAttempts 3, the first
        // three tries see attempts 1 to 3 and are compared. The fourth sees 4 and gets
        // TooManyAttempts even with the right digits.
        if (row.integer(2) > maxAttempts) {
            outcome = CodeCheck::TooManyAttempts;
        } else if (row.integer(1) <= now) {
            outcome = CodeCheck::Expired;
        } else if (equalSecrets(row.text(0), emailCodeHash(email, code))) {
            outcome = CodeCheck::Accepted;
            // Deleting on success makes the code single-use. On every other outcome the callback
            // returns normally, so the raised attempt count is committed.
            c.query("DELETE FROM email_codes WHERE email = $1 AND purpose = $2", {email, purpose});
        } else {
            outcome = CodeCheck::Invalid;
        }
    });
    return outcome;
}

std::string CodeStore::createPairCode(const std::string& accountId, const std::string& deskId,
                                      const std::string& deskName, std::int64_t now,
                                      std::int64_t lifetimeMs)
{
    // A clash with a live code is rare (few live codes among a million); draw again. An expired
    // holder of the same digits is simply replaced.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string code = newDigits(6);
        bool stored = false;
        // Each draw is its own transaction, so a failed draw leaves nothing behind.
        m_db.transaction([&](ISqlConnection& c) {
            // The WHERE on DO UPDATE lets an insert take over only a row that has expired. Against
            // a live holder the statement changes nothing and RETURNING gives no row, so stored
            // stays false and the loop draws again.
            stored = !c.query("INSERT INTO pair_codes (code, account_id, desk_id, desk_name, "
                              "expires_at) VALUES ($1, $2, $3, $4, $5) ON CONFLICT (code) DO "
                              "UPDATE SET account_id = excluded.account_id, desk_id = "
                              "excluded.desk_id, desk_name = excluded.desk_name, expires_at = "
                              "excluded.expires_at WHERE pair_codes.expires_at <= $6 "
                              "RETURNING code",
                              {code, accountId, deskId, deskName, now + lifetimeMs, now})
                          .empty();
        });
        if (stored) {
            return code;
        }
    }
    // Reached only after 64 draws in a row all hit live codes.
    throw SqlError("no free pairing code");
}

std::optional<PairClaim> CodeStore::claimPairCode(const std::string& code, std::int64_t now)
{
    std::optional<PairClaim> claim;
    m_db.transaction([&](ISqlConnection& c) {
        const auto rows = c.query("DELETE FROM pair_codes WHERE code = $1 "
                                  "RETURNING account_id, desk_id, desk_name, expires_at",
                                  {code});
        // The DELETE removes the row even when it has expired; such a code is gone and yields no
        // claim.
        if (!rows.empty() && rows.front().integer(3) > now) {
            claim = PairClaim{rows.front().text(0), rows.front().text(1), rows.front().text(2)};
        }
    });
    return claim;
}

std::string CodeStore::createHandoffCode(const std::string& accountId, std::int64_t now,
                                         std::int64_t lifetimeMs)
{
    std::string code = newToken();
    m_db.transaction([&](ISqlConnection& c) {
        // Expired handoff rows are swept on every create, so the table holds few dead rows.
        c.query("DELETE FROM handoff_codes WHERE expires_at <= $1", {now});
        // Only the hash is stored; the plain code exists only in the return value.
        c.query("INSERT INTO handoff_codes (code_hash, account_id, expires_at) VALUES ($1, $2, $3)",
                {sha256Hex(code), accountId, now + lifetimeMs});
    });
    return code;
}

std::optional<std::string> CodeStore::claimHandoffCode(const std::string& code, std::int64_t now)
{
    std::optional<std::string> accountId;
    m_db.transaction([&](ISqlConnection& c) {
        // The given code is hashed the same way to find its row. An expired match is still deleted
        // but gives no account.
        const auto rows = c.query(
            "DELETE FROM handoff_codes WHERE code_hash = $1 RETURNING account_id, expires_at",
            {sha256Hex(code)});
        if (!rows.empty() && rows.front().integer(1) > now) {
            accountId = rows.front().text(0);
        }
    });
    return accountId;
}

} // namespace tellwave::server
