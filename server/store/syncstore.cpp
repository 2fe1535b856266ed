/*
 * Syncs scripts per account with optimistic versions. push locks the account row and accepts each
 * change only when its base version matches the stored one. Each accepted change gets the next
 * value of the account's sync_seq. pull pages through rows whose seq is past a cursor, so a device
 * can fetch only what changed since its last pull.
 */
#include "store/syncstore.h"

namespace tellwave::server {

std::vector<ChangeResult> SyncStore::push(const std::string& accountId,
                                          const std::string& deviceName,
                                          const std::vector<ScriptChange>& changes,
                                          std::int64_t now)
{
    std::vector<ChangeResult> results;
    m_db.transaction([&](ISqlConnection& c) {
        // Cleared at the start so results hold only what this run of the callback produced.
        results.clear();
        // The no-op UPDATE locks the account row for the rest of the transaction and reads the
        // current counter. Concurrent pushes for one account therefore assign seq values one after
        // another.
        const auto locked =
            c.query("UPDATE accounts SET sync_seq = sync_seq WHERE id = $1 RETURNING sync_seq",
                    {accountId});
        if (locked.empty()) {
            // Throwing rolls the transaction back, so an unknown account writes nothing.
            throw SqlError("no account " + accountId);
        }
        std::int64_t seq = locked.front().integer(0);
        for (const ScriptChange& change : changes) {
            const auto stored =
                c.query("SELECT version FROM scripts WHERE account_id = $1 AND id = $2",
                        {accountId, change.id});
            const std::int64_t version = stored.empty() ? 0 : stored.front().integer(0);
            // A script with no row has version 0, so a new script must arrive with base 0. With
            // stored version 3, base 3 is written as version 4, while base 2 is refused and
            // answers 3.
            if (change.baseVersion != version) {
                results.push_back({change.id, false, version});
                continue;
            }
            ++seq;
            // A deletion keeps a tombstone (no text) so other devices learn of it at their pull.
            const bool gone = change.deleted;
            // The upsert writes the whole row, so a change to an existing script replaces every
            // column.
            c.query("INSERT INTO scripts (account_id, id, version, seq, title, body, folder, tags, "
                    "created_at, updated_at, deleted_at, device_name) VALUES ($1, $2, $3, $4, $5, "
                    "$6, $7, $8, $9, $10, $11, $12) ON CONFLICT (account_id, id) DO UPDATE SET "
                    "version = excluded.version, seq = excluded.seq, title = excluded.title, "
                    "body = excluded.body, folder = excluded.folder, tags = excluded.tags, "
                    "created_at = excluded.created_at, updated_at = excluded.updated_at, "
                    "deleted_at = excluded.deleted_at, device_name = excluded.device_name",
                    {accountId, change.id, version + 1, seq, gone ? "" : change.title,
                     gone ? "" : change.body, gone ? "" : change.folder,
                     gone ? "[]" : change.tagsJson, gone ? std::int64_t{0} : change.createdAt,
                     gone ? now : change.updatedAt, gone ? SqlValue(now) : SqlValue(nullptr),
                     deviceName});
            results.push_back({change.id, true, version + 1});
        }
        // Stores the last seq handed out; when nothing was accepted the value is unchanged.
        c.query("UPDATE accounts SET sync_seq = $2 WHERE id = $1", {accountId, seq});
    });
    return results;
}

PullPage SyncStore::pull(const std::string& accountId, std::int64_t since, std::size_t pageSize,
                         std::size_t maxBytes)
{
    PullPage page;
    // With no rows past since, the cursor stays at since.
    page.cursor = since;
    m_db.transaction([&](ISqlConnection& c) {
        page.scripts.clear();
        page.cursor = since;
        // Asking for one row more than pageSize shows whether a further page exists without a
        // count query.
        const auto rows =
            c.query("SELECT id, title, body, folder, tags, created_at, updated_at, version, "
                    "deleted_at, seq "
                    "FROM scripts WHERE account_id = $1 AND seq > $2 ORDER BY seq LIMIT $3",
                    {accountId, since, static_cast<std::int64_t>(pageSize + 1)});
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const SqlRow& row = rows[i];
            // Only title, body and tags count toward maxBytes.
            const std::size_t size = row.text(1).size() + row.text(2).size() + row.text(4).size();
            // The first row is always taken, even when larger than maxBytes, so a pull with
            // pending rows always makes progress. With pageSize 2 and seqs 5, 6 and 7, the page
            // holds 5 and 6, more is true and the cursor is 6.
            if (i == pageSize || (!page.scripts.empty() && bytes + size > maxBytes)) {
                page.more = true;
                break;
            }
            bytes += size;
            StoredScript script{row.text(0),    row.text(1),    row.text(2),
                                row.text(3),    row.text(4),    row.integer(5),
                                row.integer(6), row.integer(7), std::nullopt};
            if (!row.isNull(8)) {
                script.deletedAt = row.integer(8);
            }
            page.cursor = row.integer(9);
            page.scripts.push_back(std::move(script));
        }
    });
    return page;
}

} // namespace tellwave::server
