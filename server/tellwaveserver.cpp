/*
 * Builds the running service from ServerOptions and tears it down again. start() assembles a Parts
 * bundle in a fixed order: the database (PostgreSQL when a URL is given, otherwise SQLite in the
 * data folder, migrated either way), the four stores over it, an optional mailer, the
 * ServiceContext, the routes, the relay bus when PostgreSQL is used, the worker pool and the HTTP
 * server. The bundle moves into m_parts only once the HTTP server listens. Any earlier failure
 * returns a Result that names the stage, and the half-built Parts dies with the local pointer.
 * stop() undoes the work in its own order and is called again by the destructor.
 */
#include "tellwaveserver.h"

#include "api/routes.h"
#include "api/servicecontext.h"
#include "http/httpserver.h"
#include "http/router.h"
#include "http/workerpool.h"
#include "mail/maildirmailer.h"
#include "mail/smtpmailer.h"
#include "relay/postgresrelaybus.h"
#include "relay/relayhub.h"
#include "store/postgresdatabase.h"
#include "store/sqlitedatabase.h"

#include <curl/curl.h>

#include <filesystem>
#include <thread>

namespace tellwave::server {
namespace {

// The logical core count, never below 1, since hardware_concurrency may answer 0 when it cannot
// tell.
std::size_t cores()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

// A configured issuer replaces the whole fallback list rather than joining it, and an empty
// setting keeps the defaults.
std::vector<std::string> issuersOr(const std::string& configured, std::vector<std::string> fallback)
{
    return configured.empty() ? std::move(fallback) : std::vector<std::string>{configured};
}

} // namespace

// Members are destroyed in reverse declaration order, so the HTTP server goes first, then the
// workers, bus, hub, context and stores, and the database they all refer to goes last.
struct TellwaveServer::Parts {
    std::unique_ptr<IDatabase> database;
    std::unique_ptr<AccountStore> accounts;
    std::unique_ptr<CodeStore> codes;
    std::unique_ptr<SyncStore> sync;
    std::unique_ptr<InboxStore> inbox;
    std::unique_ptr<ServiceContext> context;
    Router router;
    RelayHub hub;
    std::unique_ptr<PostgresRelayBus> bus;
    std::unique_ptr<WorkerPool> workers;
    std::unique_ptr<HttpServer> http;
};

TellwaveServer::TellwaveServer(ServerOptions options)
    : m_options(std::move(options))
{}

TellwaveServer::~TellwaveServer()
{
    stop();
}

Result<std::uint16_t> TellwaveServer::start()
{
    using Failure = Result<std::uint16_t>;
    // As a function-local static, libcurl's global init runs once per process on the first start,
    // and every later start reuses its outcome.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!curlReady) {
        return Failure::failure("cannot start libcurl");
    }
    const ServerOptions& o = m_options;
    auto parts = std::make_unique<Parts>();
    // Takes the configured count, or else twice the cores with a floor of 4. For example, 3 cores
    // give 6 and 1 core gives 4. The same number is also passed to PostgresDatabase.
    const std::size_t workers =
        o.workerThreads ? o.workerThreads : std::max<std::size_t>(4, 2 * cores());
    try {
        if (!o.databaseUrl.empty()) {
            parts->database = std::make_unique<PostgresDatabase>(o.databaseUrl, workers);
        } else {
            // create_directories throws when it cannot make the folder, and the catch below
            // reports that as a storage failure.
            std::filesystem::create_directories(o.dataDir);
            parts->database = std::make_unique<SqliteDatabase>(
                (std::filesystem::path(o.dataDir) / "tellwave.db").string());
        }
        // The schema is migrated before any store is built over the database.
        parts->database->migrate();
    } catch (const std::exception& error) {
        return Failure::failure(std::string("storage: ") + error.what());
    }
    parts->accounts = std::make_unique<AccountStore>(*parts->database);
    parts->codes = std::make_unique<CodeStore>(*parts->database);
    parts->sync = std::make_unique<SyncStore>(*parts->database);
    parts->inbox = std::make_unique<InboxStore>(*parts->database);

    // A mail folder wins over SMTP when both are set. With neither, the mailer stays null and the
    // context gets none.
    std::unique_ptr<IMailer> mailer;
    try {
        if (!o.mailDir.empty()) {
            mailer = std::make_unique<MailDirMailer>(o.mailDir, o.mailFrom);
        } else if (!o.smtpUrl.empty()) {
            mailer = std::make_unique<SmtpMailer>(o.smtpUrl, o.mailFrom);
        }
    } catch (const std::exception& error) {
        return Failure::failure(std::string("mail: ") + error.what());
    }
    // The Argon2 memory is configured in KiB and handed on in bytes, so 65536 becomes 67108864.
    parts->context.reset(new ServiceContext{
        *parts->accounts,
        *parts->codes,
        *parts->sync,
        *parts->inbox,
        PasswordHasher(o.argon2Ops, o.argon2MemKiB * 1024),
        std::move(mailer),
        IdentityVerifier(
            {o.googleClientId, o.googleJwksUrl,
             issuersOr(o.googleIssuer, {"https://accounts.google.com", "accounts.google.com"})}),
        IdentityVerifier({o.appleClientId, o.appleJwksUrl,
                          issuersOr(o.appleIssuer, {"https://appleid.apple.com"})}),
        o.updatesDir,
        {},
    });
    // Captures the hub's address rather than the local pointer. The hub lives inside Parts, whose
    // address does not change when the unique_ptr moves into m_parts, so the callback stays valid
    // while the parts live.
    parts->context->revokeRelay = [hub = &parts->hub](const std::string& accountId,
                                                      const std::string& tokenHash) {
        hub->revoke(accountId, tokenHash);
    };
    // Routes are registered before the HTTP server that serves them is constructed.
    addServiceRoutes(parts->router, *parts->context);

    // The relay bus exists only with PostgreSQL. With SQLite the hub is never given a bus.
    if (!o.databaseUrl.empty()) {
        parts->bus = std::make_unique<PostgresRelayBus>(o.databaseUrl, parts->hub);
        try {
            parts->bus->start();
        } catch (const std::exception& error) {
            return Failure::failure(std::string("relay: ") + error.what());
        }
        // The hub gets the bus only after the bus has started, so a bus whose start threw is never
        // attached.
        parts->hub.setBus(parts->bus.get());
    }

    parts->workers = std::make_unique<WorkerPool>(workers);
    HttpServerSettings settings;
    settings.host = o.host;
    settings.port = o.port;
    settings.tlsCertFile = o.tlsCert;
    settings.tlsKeyFile = o.tlsKey;
    // IO threads default to the plain core count, while workers default to at least 4.
    settings.ioThreads = o.ioThreads ? o.ioThreads : cores();
    settings.relayQueueLimit = o.relayQueueLimitBytes;
    settings.relayIdleSeconds = o.relayIdleSeconds;
    settings.webOrigin = o.webOrigin;
    // The token lookup holds the AccountStore by reference. That store lives in Parts and is
    // destroyed after the HTTP server that calls the lookup.
    AccountStore& accounts = *parts->accounts;
    parts->http = std::make_unique<HttpServer>(
        settings, parts->router, *parts->workers, parts->hub,
        [&accounts](const std::string& token) -> std::optional<std::string> {
            auto account = accounts.accountForToken(token);
            return account ? std::optional<std::string>(account->id) : std::nullopt;
        });
    // On failure, the workers and the bus already running are stopped here, because this Parts is
    // dropped without stop() ever seeing it.
    auto port = parts->http->start();
    if (!port) {
        parts->http.reset();
        parts->workers->stop();
        if (parts->bus) {
            parts->bus->stop();
        }
        return port;
    }
    // Only a listening server is kept, and from here on stop() and relayConnections() see the
    // parts.
    m_parts = std::move(parts);
    return port;
}

void TellwaveServer::stop()
{
    // Nothing happens before a successful start or after an earlier stop, so the destructor's call
    // is harmless either way.
    if (!m_parts) {
        return;
    }
    // Network first (no new work), then the work in flight, then the relay between instances.
    m_parts->http->stop();
    m_parts->workers->stop();
    if (m_parts->bus) {
        // The hub lets go of the bus before the bus stops, so nothing is handed to a stopped bus.
        m_parts->hub.setBus(nullptr);
        m_parts->bus->stop();
    }
    // The HTTP server is released first, then the rest of Parts in reverse declaration order, with
    // the database last.
    m_parts->http.reset();
    m_parts.reset();
}

std::size_t TellwaveServer::relayConnections() const
{
    // Answers 0 when the server is not running.
    return m_parts ? m_parts->hub.connectionCount() : 0;
}

} // namespace tellwave::server
