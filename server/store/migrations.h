#pragma once

#include <string_view>
#include <vector>

namespace tellwave::server {

/// One schema step; steps are numbered from 1 and never change once shipped.
struct Migration {
    int version = 0;
    std::string_view sql;
};

/// Every step, oldest first, in SQL that SQLite and PostgreSQL both take.
[[nodiscard]] const std::vector<Migration>& schemaMigrations();

class ISqlConnection;

/// Applies the steps newer than the recorded version; the caller holds the migration lock.
void applyMigrations(ISqlConnection& connection, long long nowMs);

} // namespace tellwave::server
