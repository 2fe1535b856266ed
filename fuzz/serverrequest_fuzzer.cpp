// Any bytes as an HTTP request to the account service, parsed as a connection's bytes are and
// answered by the real handlers over an in-memory database: nothing may crash, and every
// answer must be a status with, on failure, a JSON body holding a message.
#include "api/routes.h"
#include "api/servicecontext.h"
#include "http/rawrequest.h"
#include "http/router.h"
#include "store/sqlitedatabase.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

using namespace tellwave::server;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

struct Service {
    Service()
    {
        database.migrate();
        addServiceRoutes(router, context);
        // A signed-in account, so the fuzzer reaches past the token check with
        // "Authorization: Bearer fuzz-token" once it finds the header in the seeds.
        const auto account = accounts.findOrCreate("fuzz@example.com", "fuzz");
        database.transaction([&](ISqlConnection& c) {
            c.query(
                "INSERT INTO tokens (hash, account_id, created_at) VALUES ($1, $2, 0)",
                {std::string("33cc09ba35314d19e32ed9a5a30fca56eebbfab5faec7247fd0403cd26e155b5"),
                 account.id});
        });
    }

    SqliteDatabase database{":memory:"};
    AccountStore accounts{database};
    CodeStore codes{database};
    SyncStore sync{database};
    InboxStore inbox{database};
    ServiceContext context{accounts,
                           codes,
                           sync,
                           inbox,
                           PasswordHasher(1, 8 * 1024),
                           nullptr,
                           IdentityVerifier({}),
                           IdentityVerifier({}),
                           {},
                           {}};
    Router router;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Service service;
    auto request =
        parseRawRequest(std::string_view(reinterpret_cast<const char*>(data), size), 1 << 20);
    if (!request) {
        return 0;
    }
    request->remoteAddress = "127.0.0.1";
    const ApiResponse response = service.router.dispatch(*request);
    check(response.status >= 200 && response.status < 600, "a real status");
    check(response.status != 500, "no request makes the server fail");
    if (response.status >= 400) {
        const auto body = nlohmann::json::parse(response.body, nullptr, false);
        check(body.is_object() && body.contains("message") && body["message"].is_string(),
              "a failure carries a message");
    }
    return 0;
}
