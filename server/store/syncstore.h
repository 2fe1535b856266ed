#pragma once

#include "store/database.h"
#include "store/storetypes.h"

namespace tellwave::server {

/// Synced scripts. Each accepted change takes the account's next sequence number, so a pull
/// after a cursor sees every script changed since, once, at its latest state.
class SyncStore {
public:
    explicit SyncStore(IDatabase& database)
        : m_db(database)
    {}

    /// Accepts a change when its baseVersion is the stored version (0 for a new script). One
    /// transaction that first locks the account, so pushes from several instances line up.
    [[nodiscard]] std::vector<ChangeResult> push(const std::string& accountId,
                                                 const std::string& deviceName,
                                                 const std::vector<ScriptChange>& changes,
                                                 std::int64_t now);

    /// At most pageSize scripts (and about maxBytes of text, at least one script) after the cursor.
    [[nodiscard]] PullPage pull(const std::string& accountId, std::int64_t since,
                                std::size_t pageSize, std::size_t maxBytes);

private:
    IDatabase& m_db;
};

} // namespace tellwave::server
