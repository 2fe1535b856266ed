#pragma once

#include "store/database.h"

#include <condition_variable>
#include <mutex>
#include <vector>

struct pg_conn;

namespace tellwave::server {

/// A PostgreSQL server reached through a small pool of libpq connections.
class PostgresDatabase : public IDatabase {
public:
    /// Connects once to check the address; throws SqlError when the server refuses.
    PostgresDatabase(std::string url, std::size_t poolSize);
    ~PostgresDatabase() override;
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    void transaction(const std::function<void(ISqlConnection&)>& fn) override;
    void migrate() override;
    [[nodiscard]] bool isPostgres() const override { return true; }

    [[nodiscard]] const std::string& url() const { return m_url; }

private:
    class Connection;
    Connection* acquire();
    void release(Connection* connection, bool healthy);

    std::string m_url;
    std::size_t m_poolSize;
    std::mutex m_mutex;
    std::condition_variable m_available;
    std::vector<Connection*> m_idle;
    std::size_t m_open = 0;
};

} // namespace tellwave::server
