#include "store/sqlitekeyvaluefile.h"

#include <sqlite3.h>

namespace tellwave {

namespace {

constexpr int kBusyTimeoutMs = 2000;

// Runs one step of a prepared statement and leaves it ready for the next use.
class StatementRun {
public:
    explicit StatementRun(sqlite3_stmt* statement)
        : m_statement(statement)
    {}
    ~StatementRun()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    StatementRun(const StatementRun&) = delete;
    StatementRun& operator=(const StatementRun&) = delete;

private:
    sqlite3_stmt* m_statement;
};

bool bindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

} // namespace

SqliteKeyValueFile::SqliteKeyValueFile(const std::string& path)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        m_openError = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        close();
        return;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // NORMAL is durable across a crash of the program in WAL mode; only a power cut may lose the
    // last writes, which the store's users accept (last write wins anyway).
    const char* setup = "PRAGMA journal_mode=WAL;"
                        "PRAGMA synchronous=NORMAL;"
                        "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL,"
                        " value TEXT NOT NULL) WITHOUT ROWID;";
    char* error = nullptr;
    if (sqlite3_exec(m_db, setup, nullptr, nullptr, &error) != SQLITE_OK) {
        m_openError = error ? error : "cannot set up the store";
        sqlite3_free(error);
        close();
        return;
    }
    if (!prepare(&m_select, "SELECT value FROM kv WHERE key = ?1") ||
        !prepare(&m_upsert, "INSERT INTO kv (key, value) VALUES (?1, ?2)"
                            " ON CONFLICT(key) DO UPDATE SET value = excluded.value") ||
        !prepare(&m_delete, "DELETE FROM kv WHERE key = ?1")) {
        m_openError = sqlite3_errmsg(m_db);
        close();
    }
}

SqliteKeyValueFile::~SqliteKeyValueFile()
{
    close();
}

bool SqliteKeyValueFile::prepare(sqlite3_stmt** statement, const char* sql)
{
    return sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) ==
           SQLITE_OK;
}

void SqliteKeyValueFile::close()
{
    sqlite3_finalize(m_select);
    sqlite3_finalize(m_upsert);
    sqlite3_finalize(m_delete);
    m_select = m_upsert = m_delete = nullptr;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

std::optional<std::string> SqliteKeyValueFile::read(const std::string& key)
{
    if (!m_db) {
        return std::nullopt;
    }
    StatementRun run(m_select);
    if (!bindText(m_select, 1, key) || sqlite3_step(m_select) != SQLITE_ROW) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_select, 0));
    const int size = sqlite3_column_bytes(m_select, 0);
    return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

bool SqliteKeyValueFile::write(const std::string& key, const std::string& text)
{
    if (!m_db) {
        return false;
    }
    StatementRun run(m_upsert);
    return bindText(m_upsert, 1, key) && bindText(m_upsert, 2, text) &&
           sqlite3_step(m_upsert) == SQLITE_DONE;
}

bool SqliteKeyValueFile::remove(const std::string& key)
{
    if (!m_db) {
        return false;
    }
    StatementRun run(m_delete);
    return bindText(m_delete, 1, key) && sqlite3_step(m_delete) == SQLITE_DONE;
}

} // namespace tellwave
