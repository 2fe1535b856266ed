/*
 * GoogleTest cases for the sync push and pull endpoints against one in-process server. Each test
 * gets a fresh server and client from the fixture and signs up its own account. The tests run a
 * shared scenario or check account isolation, concurrent pushes and request validation directly.
 */
#include "support/apiclient.h"
#include "support/scenarios.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <thread>

namespace tellwave::server::test {
namespace {

// server is declared before api, so it is running before api reads its port.
class Sync : public ::testing::Test {
protected:
    TestServer server;
    ApiClient api{server.port()};
};

TEST_F(Sync, VersionsConflictsAndTombstones)
{
    // The same client serves as both instances.
    expectSyncVersionsAndConflicts(api, api, api.signUp("sync@example.com"));
}

TEST_F(Sync, PullPagesThroughEveryChangeOnce)
{
    // 450 changes need three push batches and more than one pull page.
    expectPagedPull(api, api.signUp("pages@example.com"), 450);
}

TEST_F(Sync, AccountsSeeOnlyTheirOwnScripts)
{
    const std::string a = api.signUp("a@example.com");
    const std::string b = api.signUp("b@example.com");
    // A push without deviceName is accepted.
    ASSERT_EQ(api.post("/api/sync/push", {{"changes", {change("same-id", 0)}}}, a).status, 200);
    // The same id in another account is another script.
    const auto reply = api.post("/api/sync/push", {{"changes", {change("same-id", 0)}}}, b);
    EXPECT_EQ(reply.json["results"][0]["status"], "ok");
    EXPECT_EQ(api.get("/api/sync/pull?since=0", b).json["scripts"].size(), 1u);
}

TEST_F(Sync, ConcurrentPushesOfOneScriptGiveOneOkAndOneConflict)
{
    const std::string token = api.signUp("race@example.com");
    // Each round uses a new id, so both threads race to create it at base 0.
    for (int round = 0; round < 10; ++round) {
        const std::string id = "race-" + std::to_string(round);
        std::string statuses[2];
        std::thread pushers[2];
        for (int i = 0; i < 2; ++i) {
            // Each thread writes only its own slot i.
            pushers[i] = std::thread([&, i] {
                statuses[i] = api.post("/api/sync/push", {{"changes", {change(id, 0)}}}, token)
                                  .json["results"][0]["status"];
            });
        }
        for (auto& pusher : pushers) {
            pusher.join();
        }
        EXPECT_EQ(std::count(std::begin(statuses), std::end(statuses), "ok"), 1) << id;
        EXPECT_EQ(std::count(std::begin(statuses), std::end(statuses), "conflict"), 1) << id;
    }
}

TEST_F(Sync, BadRequestsAreRefusedWholeAndStoreNothing)
{
    const std::string token = api.signUp("bad@example.com");
    struct Case {
        nlohmann::json body;
        const char* message;
    };
    // Most cases pair a valid change with a bad one, so the empty pull below shows that nothing
    // was applied. A changes value that is not a list reports the field as missing.
    const Case cases[] = {
        {nlohmann::json::object(), "Missing field: changes"},
        {{{"changes", "all"}}, "Missing field: changes"},
        {{{"changes", {change("ok", 0), 5}}}, "Each change must be an object"},
        {{{"changes", {change("ok", 0), {{"baseVersion", 0}}}}}, "Missing field: id"},
        {{{"changes", {change("ok", 0), {{"id", "x"}, {"baseVersion", -1}}}}},
         "Field baseVersion must not be negative"},
        {{{"changes", {change("ok", 0), {{"id", "x"}, {"baseVersion", 1.5}}}}},
         "Field baseVersion must be a whole number"},
        {{{"changes", {{{"id", "x"}, {"tags", {1, 2}}}}}}, "Field tags must be a list of texts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.dump());
        const auto reply = api.post("/api/sync/push", c.body, token);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.message(), c.message);
    }
    EXPECT_EQ(api.get("/api/sync/pull?since=0", token).json["scripts"].size(), 0u);
    // A negative cursor is refused, a non-numeric one gives 400, and a missing or unknown token
    // gives 401.
    EXPECT_EQ(api.get("/api/sync/pull?since=-1", token).message(), "Invalid cursor");
    EXPECT_EQ(api.get("/api/sync/pull?since=abc", token).status, 400);
    EXPECT_EQ(api.get("/api/sync/pull?since=0").status, 401);
    EXPECT_EQ(api.post("/api/sync/push", {{"changes", nlohmann::json::array()}}, "made-up").status,
              401);
}

} // namespace
} // namespace tellwave::server::test
