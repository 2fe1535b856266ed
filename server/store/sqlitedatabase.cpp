/*
 * Implements IDatabase on one SQLite connection. A mutex makes transactions take turns, and BEGIN
 * IMMEDIATE takes the file's write lock at the start. Prepared statements are cached per SQL text
 * and reset after each use. Values of every type are read back as text to fill SqlRow.
 */
#include "store/sqlitedatabase.h"

#include "store/migrations.h"
#include "util/clock.h"

#include <sqlite3.h>

#include <string>
#include <unordered_map>

namespace tellwave::server {

class SqliteDatabase::Connection : public ISqlConnection {
public:
    explicit Connection(const std::string& path)
    {
        // NOMUTEX drops SQLite's own per-connection locking; SqliteDatabase's mutex provides the
        // serialisation.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            // sqlite3_open_v2 can give a handle even on failure, so it is closed here. A null
            // handle means allocation failed.
            const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            m_db = nullptr;
            throw SqlError("cannot open " + path + ": " + message);
        }
        // Other processes (a second instance by mistake, the sqlite3 shell) wait instead of
        // failing.
        sqlite3_busy_timeout(m_db, 5000);
        // foreign_keys is off by default in SQLite and must be set on each connection for the ON
        // DELETE CASCADE clauses to act.
        execScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    }

    ~Connection() override
    {
        // Cached statements are finalised before closing, since SQLite will not fully close a
        // connection with statements still open.
        for (auto& [sql, statement] : m_statements) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(m_db);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::vector<SqlRow> query(std::string_view sql, const std::vector<SqlValue>& params) override
    {
        sqlite3_stmt* statement = prepared(sql);
        // A cached statement may hold the state and bindings of its last run. Resetting and
        // clearing here keeps old values out, so an unbound $n reads as NULL.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < params.size(); ++i) {
            // $n is a named parameter to SQLite: find its slot by name, whatever the order.
            const std::string name = "$" + std::to_string(i + 1);
            const int slot = sqlite3_bind_parameter_index(statement, name.c_str());
            // A parameter the SQL never names is skipped. For example, claimPairCode binds only
            // $1.
            if (slot == 0) {
                continue;
            }
            const SqlValue& value = params[i];
            if (const auto* number = std::get_if<std::int64_t>(&value)) {
                sqlite3_bind_int64(statement, slot, *number);
            } else if (const auto* text = std::get_if<std::string>(&value)) {
                // SQLITE_TRANSIENT makes SQLite copy the text, since params may not outlive the
                // statement.
                sqlite3_bind_text(statement, slot, text->data(), static_cast<int>(text->size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(statement, slot);
            }
        }
        std::vector<SqlRow> rows;
        for (;;) {
            const int step = sqlite3_step(statement);
            if (step == SQLITE_DONE) {
                break;
            }
            if (step != SQLITE_ROW) {
                const std::string message = sqlite3_errmsg(m_db);
                sqlite3_reset(statement);
                throw SqlError(message);
            }
            SqlRow row;
            const int count = sqlite3_column_count(statement);
            row.columns.reserve(static_cast<std::size_t>(count));
            for (int c = 0; c < count; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.columns.emplace_back();
                } else {
                    // Integer columns come back converted to text. The byte count is read after
                    // the text call so it matches that form.
                    const auto* text =
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row.columns.emplace_back(std::string(
                        text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        // Resetting after the last row lets the statement release its read state before the next
        // use.
        sqlite3_reset(statement);
        return rows;
    }

    void execScript(std::string_view sql) override
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "sqlite error";
            sqlite3_free(error);
            throw SqlError(message);
        }
    }

private:
    sqlite3_stmt* prepared(std::string_view sql)
    {
        std::string key(sql);
        // The map key is the full SQL text, so each distinct query string is prepared once per
        // connection.
        if (auto found = m_statements.find(key); found != m_statements.end()) {
            return found->second;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, key.c_str(), static_cast<int>(key.size()), &statement,
                               nullptr) != SQLITE_OK) {
            throw SqlError(sqlite3_errmsg(m_db));
        }
        m_statements.emplace(std::move(key), statement);
        return statement;
    }

    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};

SqliteDatabase::SqliteDatabase(const std::string& path)
    : m_connection(std::make_unique<Connection>(path))
{}

SqliteDatabase::~SqliteDatabase() = default;

void SqliteDatabase::transaction(const std::function<void(ISqlConnection&)>& fn)
{
    std::lock_guard lock(m_mutex);
    // BEGIN IMMEDIATE sits outside the try: if it fails, no transaction was opened and there is
    // nothing to roll back.
    m_connection->execScript("BEGIN IMMEDIATE");
    try {
        fn(*m_connection);
        m_connection->execScript("COMMIT");
    } catch (...) {
        try {
            m_connection->execScript("ROLLBACK");
        } catch (const SqlError&) {
            // The failure that brought us here is the one worth reporting.
        }
        throw;
    }
}

void SqliteDatabase::migrate()
{
    // No separate lock is needed here; the write lock from BEGIN IMMEDIATE makes a second process
    // wait and then see the recorded versions.
    transaction([](ISqlConnection& connection) { applyMigrations(connection, nowMs()); });
}

} // namespace tellwave::server
