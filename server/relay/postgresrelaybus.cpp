#include "relay/postgresrelaybus.h"

#include "auth/secrets.h"
#include "relay/relayhub.h"
#include "store/database.h"
#include "util/clock.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sodium.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <iostream>

namespace tellwave::server {
namespace {

constexpr const char* channel = "tellwave_relay";
// A notification holds under 8000 bytes; leave room for the instance and account ids.
constexpr std::size_t inlineLimit = 7800;
// Frames waiting for the database beyond this are dropped: link messages are repeated by
// their owners, and memory must not grow while the database is slow.
constexpr std::size_t maxQueuedBytes = 256u << 20;
constexpr std::int64_t frameRowLifetimeMs = 60000;

using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

PGconn* connectOrThrow(const std::string& url)
{
    PGconn* conn = PQconnectdb(url.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw SqlError("cannot connect to PostgreSQL: " + message);
    }
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}

bool run(PGconn* conn, const char* sql, std::initializer_list<const std::string*> params,
         std::string* firstValue = nullptr)
{
    std::vector<const char*> values;
    for (const std::string* param : params) {
        values.push_back(param->c_str());
    }
    PgResult result(PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(),
                                 nullptr, nullptr, 0),
                    &PQclear);
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        return false;
    }
    if (firstValue && PQntuples(result.get()) > 0) {
        firstValue->assign(PQgetvalue(result.get(), 0, 0),
                           static_cast<std::size_t>(PQgetlength(result.get(), 0, 0)));
    }
    return true;
}

std::string toBase64(const std::string& data)
{
    std::string out(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()),
                      data.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.find('\0'));
    return out;
}

bool fromBase64(const std::string& text, std::string& out)
{
    out.assign(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return false;
    }
    out.resize(length);
    return true;
}

} // namespace

PostgresRelayBus::PostgresRelayBus(std::string url, RelayHub& hub)
    : m_url(std::move(url))
    , m_hub(hub)
    , m_instanceId(newId())
{}

PostgresRelayBus::~PostgresRelayBus()
{
    stop();
}

void PostgresRelayBus::start()
{
    auto* listen = connectOrThrow(m_url);
    if (!run(listen, "LISTEN tellwave_relay", {})) {
        const std::string message = PQerrorMessage(listen);
        PQfinish(listen);
        throw SqlError("cannot listen: " + message);
    }
    m_listenConn = listen;
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_publishConn = connectOrThrow(m_url);
    m_publisher = std::thread([this] { publishLoop(); });
    m_listener = std::thread([this] { listenLoop(); });
}

void PostgresRelayBus::stop()
{
    if (m_stopping.exchange(true)) {
        return;
    }
    m_wake.notify_all();
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(m_wakeFd, &one, sizeof one);
    }
    if (m_publisher.joinable()) {
        m_publisher.join();
    }
    if (m_listener.joinable()) {
        m_listener.join();
    }
    if (m_listenConn) {
        PQfinish(static_cast<PGconn*>(m_listenConn));
        m_listenConn = nullptr;
    }
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
        m_wakeFd = -1;
    }
}

void PostgresRelayBus::publish(const std::string& accountId, const RelayFrame& frame)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_queuedBytes + frame->size() > maxQueuedBytes) {
            return;
        }
        m_queuedBytes += frame->size();
        m_queue.push_back({accountId, frame});
    }
    m_wake.notify_one();
}

void PostgresRelayBus::publishRevocation(const std::string& accountId, const std::string& tokenHash)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        m_queue.push_back({accountId,
                           std::make_shared<const std::string>(tokenHash.empty() ? "*" : tokenHash),
                           true});
        m_queuedBytes += m_queue.back().frame->size();
    }
    m_wake.notify_one();
}

void PostgresRelayBus::publishLoop()
{
    auto* conn = static_cast<PGconn*>(m_publishConn);
    m_publishConn = nullptr;
    std::int64_t lastCleanup = 0;
    while (true) {
        Outgoing item;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) {
                break;
            }
            item = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= item.frame->size();
        }
        if (!conn || PQstatus(conn) != CONNECTION_OK) {
            PQfinish(conn);
            conn = nullptr;
            try {
                conn = connectOrThrow(m_url);
            } catch (const SqlError& error) {
                std::cerr << "tellwave-server: relay frame dropped: " << error.what() << '\n';
                continue;
            }
        }
        const std::string& frame = *item.frame;
        const std::string head = m_instanceId + ' ' + item.accountId + ' ';
        const bool hasNul = frame.find('\0') != std::string::npos;
        bool sent = false;
        if (item.revocation) {
            const std::string payload = head + "x " + frame;
            const std::string name = channel;
            sent = run(conn, "SELECT pg_notify($1, $2)", {&name, &payload});
        } else if (frame.size() <= inlineLimit && !hasNul) {
            const std::string payload = head + "i " + frame;
            const std::string name = channel;
            sent = run(conn, "SELECT pg_notify($1, $2)", {&name, &payload});
        } else {
            const std::string id = newId();
            const std::string body = hasNul ? toBase64(frame) : frame;
            const std::string payload = head + (hasNul ? "b " : "r ") + id;
            const std::string now = std::to_string(nowMs());
            const std::string name = channel;
            sent = run(conn, "BEGIN", {}) &&
                   run(conn, "INSERT INTO relay_frames (id, body, created_at) VALUES ($1, $2, $3)",
                       {&id, &body, &now}) &&
                   run(conn, "SELECT pg_notify($1, $2)", {&name, &payload}) &&
                   run(conn, "COMMIT", {});
            if (!sent) {
                run(conn, "ROLLBACK", {});
            }
        }
        if (!sent) {
            std::cerr << "tellwave-server: relay frame dropped: " << PQerrorMessage(conn) << '\n';
        }
        const std::int64_t now = nowMs();
        if (now - lastCleanup > frameRowLifetimeMs / 2) {
            lastCleanup = now;
            const std::string cutoff = std::to_string(now - frameRowLifetimeMs);
            run(conn, "DELETE FROM relay_frames WHERE created_at < $1", {&cutoff});
        }
    }
    PQfinish(conn);
}

void PostgresRelayBus::listenLoop()
{
    auto* conn = static_cast<PGconn*>(m_listenConn);
    while (!m_stopping) {
        pollfd fds[2] = {{PQsocket(conn), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (poll(fds, 2, 1000) < 0) {
            continue;
        }
        if (m_stopping) {
            break;
        }
        if (!PQconsumeInput(conn)) {
            std::cerr << "tellwave-server: relay listener lost its connection: "
                      << PQerrorMessage(conn) << '\n';
            PQreset(conn);
            run(conn, "LISTEN tellwave_relay", {});
            continue;
        }
        while (PGnotify* note = PQnotifies(conn)) {
            const std::string payload = note->extra ? note->extra : "";
            PQfreemem(note);
            // "<instance> <account> <kind> <frame or row id>"
            const auto a = payload.find(' ');
            const auto b = a == std::string::npos ? a : payload.find(' ', a + 1);
            const auto c = b == std::string::npos ? b : payload.find(' ', b + 1);
            if (c == std::string::npos || payload.compare(0, a, m_instanceId) == 0) {
                continue;
            }
            const std::string account = payload.substr(a + 1, b - a - 1);
            const std::string kind = payload.substr(b + 1, c - b - 1);
            std::string rest = payload.substr(c + 1);
            if (kind == "x") {
                m_hub.disconnect(account, rest == "*" ? std::string() : rest);
                continue;
            }
            if (kind == "i") {
                m_hub.deliverLocal(account, std::make_shared<const std::string>(std::move(rest)));
                continue;
            }
            std::string body;
            if (!run(conn, "SELECT body FROM relay_frames WHERE id = $1", {&rest}, &body)) {
                continue;
            }
            if (kind == "b") {
                std::string decoded;
                if (!fromBase64(body, decoded)) {
                    continue;
                }
                body = std::move(decoded);
            }
            m_hub.deliverLocal(account, std::make_shared<const std::string>(std::move(body)));
        }
    }
}

} // namespace tellwave::server
