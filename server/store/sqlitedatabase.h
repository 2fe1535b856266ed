#pragma once

#include "store/database.h"

#include <filesystem>
#include <memory>
#include <mutex>

struct sqlite3;

namespace tellwave::server {

/// One SQLite file in WAL mode behind one connection; transactions take turns.
class SqliteDatabase : public IDatabase {
public:
    /// Opens (creating when missing) the file; ":memory:" gives a private in-memory database.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    void transaction(const std::function<void(ISqlConnection&)>& fn) override;
    void migrate() override;
    [[nodiscard]] bool isPostgres() const override { return false; }

private:
    class Connection;
    std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
};

} // namespace tellwave::server
