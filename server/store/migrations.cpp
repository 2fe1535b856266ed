/*
 * Holds the numbered schema steps and applies to a connection the steps it has not yet recorded.
 * Each applied step is logged in schema_migrations, so a later run skips it.
 */
#include "store/migrations.h"

#include "store/database.h"

#include <string>

namespace tellwave::server {

const std::vector<Migration>& schemaMigrations()
{
    // A function-local static is built once, on first call, and the same vector is returned from
    // then on.
    static const std::vector<Migration> steps = {
        {1, R"sql(
CREATE TABLE accounts (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    password_hash TEXT,
    created_at BIGINT NOT NULL,
    sync_seq BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE tokens (
    hash TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL
);
CREATE INDEX tokens_by_account ON tokens(account_id);
CREATE TABLE email_codes (
    email TEXT NOT NULL,
    purpose TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    expires_at BIGINT NOT NULL,
    attempts BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (email, purpose)
);
CREATE TABLE pair_codes (
    code TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    desk_id TEXT NOT NULL,
    desk_name TEXT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE TABLE handoff_codes (
    code_hash TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    expires_at BIGINT NOT NULL
);
CREATE TABLE scripts (
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    id TEXT NOT NULL,
    version BIGINT NOT NULL,
    seq BIGINT NOT NULL,
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    folder TEXT NOT NULL,
    tags TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    deleted_at BIGINT,
    device_name TEXT NOT NULL,
    PRIMARY KEY (account_id, id)
);
CREATE INDEX scripts_by_seq ON scripts(account_id, seq);
CREATE TABLE feedback (
    id TEXT PRIMARY KEY,
    account_id TEXT,
    message TEXT NOT NULL,
    email TEXT,
    path TEXT NOT NULL,
    device TEXT NOT NULL,
    app_version TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE reports (
    id TEXT PRIMARY KEY,
    message TEXT NOT NULL,
    stack TEXT,
    path TEXT NOT NULL,
    app_version TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE relay_frames (
    id TEXT PRIMARY KEY,
    body TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
)sql"},
    };
    return steps;
}

void applyMigrations(ISqlConnection& connection, long long nowMs)
{
    // The bookkeeping table is made first, and only when missing, so this is harmless on an
    // existing database.
    connection.execScript("CREATE TABLE IF NOT EXISTS schema_migrations ("
                          "version BIGINT PRIMARY KEY, applied_at BIGINT NOT NULL)");
    // COALESCE turns an empty log into 0, so a new database runs every step.
    const auto rows = connection.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    const long long current = rows.empty() ? 0 : rows.front().integer(0);
    for (const Migration& step : schemaMigrations()) {
        // Only the highest recorded version is compared, so steps must stay in ascending order.
        // With current 1, step 1 is skipped.
        if (step.version <= current) {
            continue;
        }
        connection.execScript(step.sql);
        // Each step is recorded right after its SQL, inside the caller's transaction, so a failure
        // undoes both.
        connection.query("INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)",
                         {std::int64_t{step.version}, std::int64_t{nowMs}});
    }
}

} // namespace tellwave::server
