/*
 * Runs server scenarios against two instances that share one private PostgreSQL cluster: sync
 * versions and paging, racing pushes, relay fan-out across instances (including frames too large
 * for a notification), and a sign-out reaching the other instance. The fixture creates the cluster
 * and both servers once for the whole suite, and each test signs up its own email, so tests do not
 * share accounts. When PostgreSQL's programs are missing, setup leaves the cluster null and every
 * test skips.
 */
#include "support/apiclient.h"
#include "support/postgrescluster.h"
#include "support/relayclient.h"
#include "support/scenarios.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <thread>

namespace tellwave::server::test {
namespace {

using namespace std::chrono_literals;

/// Two instances on one private cluster, started at the same moment so their migrations race.
class TwoInstances : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Without initdb and pg_ctl this returns early; SetUp then skips each test because cluster
        // stays null.
        if (PostgresCluster::binaries().empty()) {
            return;
        }
        cluster = new PostgresCluster();
        std::unique_ptr<TestServer> started[2];
        std::thread starters[2];
        for (int i = 0; i < 2; ++i) {
            // Both servers start at the same moment, so their migrations run against the fresh
            // database together. Each thread writes only its own slot of started, and the slots
            // are read only after both joins, so no lock is needed.
            starters[i] = std::thread([i, &started] {
                started[i] = std::make_unique<TestServer>([](ServerOptions& options) {
                    // Clearing dataDir makes the server use the database URL; the option parser
                    // refuses both at once.
                    options.dataDir.clear();
                    options.databaseUrl = cluster->url();
                });
            });
        }
        for (auto& starter : starters) {
            starter.join();
        }
        // Released to raw pointers that live for the whole suite and are deleted in
        // TearDownTestSuite.
        first = started[0].release();
        second = started[1].release();
    }

    static void TearDownTestSuite()
    {
        // The servers are deleted before the cluster they connect to.
        delete first;
        delete second;
        delete cluster;
        first = second = nullptr;
        cluster = nullptr;
    }

    void SetUp() override
    {
        if (!cluster) {
            GTEST_SKIP()
                << "PostgreSQL's server programs (Debian package postgresql) are not installed";
        }
    }

    static inline PostgresCluster* cluster = nullptr;
    static inline TestServer* first = nullptr;
    static inline TestServer* second = nullptr;
};

TEST_F(TwoInstances, SyncVersionsHoldAcrossInstances)
{
    ApiClient a(first->port());
    ApiClient b(second->port());
    expectSyncVersionsAndConflicts(a, b, a.signUp("pg-sync@example.com"));
    expectPagedPull(b, b.signUp("pg-pages@example.com"), 250);
}

TEST_F(TwoInstances, ConcurrentPushesOnTwoInstancesGiveOneOkAndOneConflict)
{
    const ApiClient clients[2] = {ApiClient(first->port()), ApiClient(second->port())};
    const std::string token = ApiClient(first->port()).signUp("pg-race@example.com");
    // In each of twenty rounds both instances push the same change to a new id at once, and
    // exactly one push may be accepted.
    for (int round = 0; round < 20; ++round) {
        const std::string id = "race-" + std::to_string(round);
        std::string statuses[2];
        std::thread pushers[2];
        for (int i = 0; i < 2; ++i) {
            pushers[i] = std::thread([&, i] {
                statuses[i] = clients[i]
                                  .post("/api/sync/push", {{"changes", {change(id, 0)}}}, token)
                                  .json["results"][0]["status"];
            });
        }
        for (auto& pusher : pushers) {
            pusher.join();
        }
        EXPECT_EQ(std::count(std::begin(statuses), std::end(statuses), "ok"), 1) << id;
        EXPECT_EQ(std::count(std::begin(statuses), std::end(statuses), "conflict"), 1) << id;
    }
    // Every accepted change has its own place after the cursor.
    const auto pulled = clients[1].get("/api/sync/pull?since=0", token);
    EXPECT_EQ(pulled.json["scripts"].size(), 20u);
}

TEST_F(TwoInstances, RelayFramesCrossInstancesWithinTheAccountOnly)
{
    ApiClient api(first->port());
    expectRelayFanOut(first->port(), second->port(), api.signUp("pg-relay-a@example.com"),
                      api.signUp("pg-relay-b@example.com"));
}

TEST_F(TwoInstances, FramesTooLargeForANotificationGoThroughTheTable)
{
    ApiClient api(first->port());
    const std::string token = api.signUp("pg-large@example.com");
    RelayClient desk(first->port(), token, "desk");
    RelayClient tablet(second->port(), token, "tablet");
    // Probes until a frame crosses from one instance to the other, which shows the cross-instance
    // path is up; the loop below then drains leftover probes so they cannot be mistaken for the
    // frames under test.
    for (int attempt = 0; attempt < 50; ++attempt) {
        desk.send("probe");
        if (tablet.read(200ms)) {
            break;
        }
    }
    while (tablet.read(300ms)) {
    }
    const std::string small = "{\"type\":\"ping\"}";
    // 8u << 20 gives an 8 MiB payload. The frame containing a NUL byte, and the small frames
    // around both, check that content and order survive whichever path each frame takes.
    std::string large = "{\"type\":\"sync\",\"scripts\":\"" + std::string(8u << 20, 'y') + "\"}";
    const std::string withNul = std::string("a\0b", 3);
    desk.send(small);
    desk.send(large);
    desk.send(withNul);
    desk.send(small);
    EXPECT_EQ(tablet.read(), small);
    const auto received = tablet.read(30s);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->size(), large.size());
    // Compared inside EXPECT_TRUE so that a failure does not print 8 MiB.
    EXPECT_TRUE(*received == large);
    EXPECT_EQ(tablet.read(), withNul);
    EXPECT_EQ(tablet.read(), small);
}

TEST_F(TwoInstances, ATokenWorksOnEveryInstanceAndItsSignOutReachesThemAll)
{
    const std::string token = ApiClient(first->port()).signUp("pg-token@example.com");
    RelayClient relay(first->port(), token, "desk");
    // The relay counts as open once a frame reaches it, so the sign-out below reaches a joined
    // connection (one still being opened is the hub's own test, in server_pieces_test).
    {
        RelayClient tablet(second->port(), token, "tablet");
        for (int attempt = 0; attempt < 50; ++attempt) {
            tablet.send("probe");
            if (relay.read(200ms)) {
                break;
            }
        }
        while (relay.read(300ms)) {
        }
    }
    ApiClient other(second->port());
    // The token first works on the second instance, is signed out there, and is then refused on
    // the first.
    EXPECT_EQ(other.get("/api/sync/pull", token).status, 200);
    EXPECT_EQ(other.post("/api/auth/sign-out", nlohmann::json::object(), token).status, 200);
    EXPECT_EQ(ApiClient(first->port()).get("/api/sync/pull", token).status, 401);
    // Signing out on one instance closes the relay opened on the other.
    EXPECT_TRUE(relay.closedByServer(10s));
}

} // namespace
} // namespace tellwave::server::test
