#include "store/sqlitekeyvaluefile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace tellwave {

namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMs = 2000;

bool isDamage(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A read-only address of the file: SQLite reads the file itself, and with `immutable` neither
// needs nor makes the shared-memory and log files beside it, which a read-only folder forbids.
std::string readOnlyUri(const std::string& path, bool immutable)
{
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '?' || c == '#' || c == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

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
    : m_path(path)
{
    if (openForWriting()) {
        return;
    }
    const int failure = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM;
    close();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return; // nothing saved there to show
    }
    if (isDamage(failure)) {
        keepCopyAside();
        m_trouble = StoreTrouble::CannotRead;
    } else {
        m_trouble = StoreTrouble::CannotWrite;
    }
    // Show what was saved, even though nothing more can be.
    if (!openForReading(false) && !openForReading(true) && !isDamage(failure)) {
        m_trouble = StoreTrouble::CannotRead;
    }
}

bool SqliteKeyValueFile::openForWriting()
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(m_path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        m_openError = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        return false;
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
        return false;
    }
    if (!prepare(&m_select, "SELECT value FROM kv WHERE key = ?1") ||
        !prepare(&m_upsert, "INSERT INTO kv (key, value) VALUES (?1, ?2)"
                            " ON CONFLICT(key) DO UPDATE SET value = excluded.value") ||
        !prepare(&m_delete, "DELETE FROM kv WHERE key = ?1")) {
        m_openError = sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool SqliteKeyValueFile::openForReading(bool immutable)
{
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(readOnlyUri(m_path, immutable).c_str(), &m_db, flags, nullptr) !=
            SQLITE_OK ||
        !prepare(&m_select, "SELECT value FROM kv WHERE key = ?1")) {
        close();
        return false;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    return true;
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

void SqliteKeyValueFile::keepCopyAside()
{
    if (m_copiedAside) {
        return;
    }
    m_copiedAside = true;
    std::error_code ec;
    fs::path aside;
    for (int n = 1; n < 1000; ++n) {
        aside = m_path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
        if (!fs::exists(fs::symlink_status(aside, ec))) {
            break;
        }
    }
    fs::copy_file(m_path, aside, ec);
    if (fs::exists(m_path + "-wal", ec)) {
        fs::copy_file(m_path + "-wal", aside.string() + "-wal", ec);
    }
}

void SqliteKeyValueFile::noteFailure(int code)
{
    if (isDamage(code)) {
        // Nothing more is written to a damaged file; it stays as it is for whoever repairs it.
        keepCopyAside();
        m_trouble = StoreTrouble::CannotRead;
        sqlite3_finalize(m_upsert);
        sqlite3_finalize(m_delete);
        m_upsert = m_delete = nullptr;
    } else if (m_trouble == StoreTrouble::None) {
        m_trouble = StoreTrouble::CannotWrite;
    }
}

std::optional<std::string> SqliteKeyValueFile::read(const std::string& key)
{
    if (!m_db) {
        return std::nullopt;
    }
    StatementRun run(m_select);
    if (!bindText(m_select, 1, key)) {
        return std::nullopt;
    }
    if (const int step = sqlite3_step(m_select); step != SQLITE_ROW) {
        if (const int code = sqlite3_extended_errcode(m_db);
            step != SQLITE_DONE && isDamage(code)) {
            noteFailure(code);
        }
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_select, 0));
    const int size = sqlite3_column_bytes(m_select, 0);
    return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

bool SqliteKeyValueFile::write(const std::string& key, const std::string& text)
{
    if (!m_upsert) {
        return false;
    }
    int failure = SQLITE_OK;
    {
        StatementRun run(m_upsert);
        if (!bindText(m_upsert, 1, key) || !bindText(m_upsert, 2, text) ||
            sqlite3_step(m_upsert) != SQLITE_DONE) {
            failure = std::max(sqlite3_extended_errcode(m_db), SQLITE_ERROR);
        }
    }
    if (failure != SQLITE_OK) {
        noteFailure(failure);
    }
    return failure == SQLITE_OK;
}

bool SqliteKeyValueFile::remove(const std::string& key)
{
    if (!m_delete) {
        return false;
    }
    int failure = SQLITE_OK;
    {
        StatementRun run(m_delete);
        if (!bindText(m_delete, 1, key) || sqlite3_step(m_delete) != SQLITE_DONE) {
            failure = std::max(sqlite3_extended_errcode(m_db), SQLITE_ERROR);
        }
    }
    if (failure != SQLITE_OK) {
        noteFailure(failure);
    }
    return failure == SQLITE_OK;
}

} // namespace tellwave
