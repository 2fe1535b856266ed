/*
 * Implements IDatabase on PostgreSQL through libpq. A mutex-guarded pool hands out connections,
 * capped at the pool size, and opens new ones lazily. transaction borrows a connection, wraps the
 * callback in BEGIN and COMMIT, and returns it to the pool. A connection that broke, or whose
 * ROLLBACK failed, is closed instead of reused. migrate serialises instances with a
 * transaction-scoped advisory lock.
 */
#include "store/postgresdatabase.h"

#include "store/migrations.h"
#include "util/clock.h"

#include <libpq-fe.h>

#include <memory>
#include <string>

namespace tellwave::server {
namespace {

// Any number will do as long as it stays the same: every instance takes it before migrating.
constexpr long long migrationLockKey = 0x7e11a7e;

} // namespace

class PostgresDatabase::Connection : public ISqlConnection {
public:
    explicit Connection(const std::string& url)
        : m_conn(PQconnectdb(url.c_str()))
    {
        // On failure the half-made connection is freed and m_conn cleared before throwing, so
        // nothing leaks.
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const std::string message = PQerrorMessage(m_conn);
            PQfinish(m_conn);
            m_conn = nullptr;
            throw SqlError("cannot connect to PostgreSQL: " + message);
        }
        // Notices (IF NOT EXISTS, …) would otherwise go to standard error.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
    }
    ~Connection() override { PQfinish(m_conn); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::vector<SqlRow> query(std::string_view sql, const std::vector<SqlValue>& params) override
    {
        // Both vectors are sized up front and never grow, so the c_str pointers stored in values
        // stay valid through PQexecParams. A NULL parameter keeps its nullptr entry, which libpq
        // sends as SQL NULL.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
                texts[i] = std::to_string(*number);
                values[i] = texts[i].c_str();
            } else if (const auto* text = std::get_if<std::string>(&params[i])) {
                values[i] = text->c_str();
            }
        }
        const std::string statement(sql);
        // All parameters go as text with the server inferring types, and results come back in text
        // format (the final 0).
        std::unique_ptr<PGresult, decltype(&PQclear)> result(
            PQexecParams(m_conn, statement.c_str(), static_cast<int>(params.size()), nullptr,
                         values.data(), nullptr, nullptr, 0),
            &PQclear);
        check(result.get());
        std::vector<SqlRow> rows;
        const int count = PQntuples(result.get());
        const int fields = PQnfields(result.get());
        rows.reserve(static_cast<std::size_t>(count));
        for (int r = 0; r < count; ++r) {
            SqlRow row;
            for (int c = 0; c < fields; ++c) {
                if (PQgetisnull(result.get(), r, c)) {
                    // NULL columns become empty optionals. Other values are copied with their
                    // stated length, so embedded zero bytes survive.
                    row.columns.emplace_back();
                } else {
                    row.columns.emplace_back(
                        std::string(PQgetvalue(result.get(), r, c),
                                    static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void execScript(std::string_view sql) override
    {
        std::unique_ptr<PGresult, decltype(&PQclear)> result(
            PQexec(m_conn, std::string(sql).c_str()), &PQclear);
        check(result.get());
    }

    [[nodiscard]] bool healthy() const { return PQstatus(m_conn) == CONNECTION_OK; }

private:
    // PQresultStatus of a null result is a fatal status, so a failed allocation also throws, using
    // the connection's message.
    void check(PGresult* result)
    {
        const auto status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw SqlError(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn));
        }
    }

    PGconn* m_conn = nullptr;
};

// A pool size of 0 is treated as 1. Opening one connection here and returning it to the pool
// checks the address early.
PostgresDatabase::PostgresDatabase(std::string url, std::size_t poolSize)
    : m_url(std::move(url))
    , m_poolSize(poolSize == 0 ? 1 : poolSize)
{
    release(acquire(), true);
}

PostgresDatabase::~PostgresDatabase()
{
    for (Connection* connection : m_idle) {
        delete connection;
    }
}

PostgresDatabase::Connection* PostgresDatabase::acquire()
{
    std::unique_lock lock(m_mutex);
    // Waits until an idle connection exists or fewer than m_poolSize connections are open.
    m_available.wait(lock, [&] { return !m_idle.empty() || m_open < m_poolSize; });
    if (!m_idle.empty()) {
        Connection* connection = m_idle.back();
        m_idle.pop_back();
        return connection;
    }
    // m_open is raised before unlocking, so other threads count this connection while it is still
    // being opened.
    ++m_open;
    lock.unlock();
    try {
        return new Connection(m_url);
    } catch (...) {
        // If opening fails, the reserved slot is given back and one waiter is woken to try again.
        lock.lock();
        --m_open;
        m_available.notify_one();
        throw;
    }
}

void PostgresDatabase::release(Connection* connection, bool healthy)
{
    std::lock_guard lock(m_mutex);
    // A connection that libpq reports as bad is closed and its slot freed, even when the caller
    // passed true.
    if (healthy && connection->healthy()) {
        m_idle.push_back(connection);
    } else {
        delete connection;
        --m_open;
    }
    m_available.notify_one();
}

void PostgresDatabase::transaction(const std::function<void(ISqlConnection&)>& fn)
{
    Connection* connection = acquire();
    try {
        connection->execScript("BEGIN");
        fn(*connection);
        connection->execScript("COMMIT");
        release(connection, true);
    } catch (...) {
        // ROLLBACK is tried only on a live connection. If it fails, the connection is dropped
        // rather than returned to the pool mid-transaction. The original exception is rethrown
        // either way.
        bool healthy = connection->healthy();
        if (healthy) {
            try {
                connection->execScript("ROLLBACK");
            } catch (const SqlError&) {
                healthy = false;
            }
        }
        release(connection, healthy);
        throw;
    }
}

void PostgresDatabase::migrate()
{
    transaction([](ISqlConnection& connection) {
        // The advisory lock is held until this transaction ends, so instances starting together
        // apply migrations one after another. Each then sees the versions the others recorded.
        connection.query("SELECT pg_advisory_xact_lock($1)", {std::int64_t{migrationLockKey}});
        applyMigrations(connection, nowMs());
    });
}

} // namespace tellwave::server
