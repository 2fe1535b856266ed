/*
 * Shared scenarios that drive the sync push and pull endpoints through ApiClient and the /api/link
 * relay through RelayClient, reporting through GoogleTest assertions. change() builds the script
 * payload every push here sends. The sync scenarios take one client per instance and a token from
 * sign-up, so the same checks cover one instance or two sharing a database. The relay scenario
 * opens its own connections from two ports and two accounts' tokens. An ASSERT failure returns
 * from the scenario early and leaves its later checks unrun.
 */
#include "scenarios.h"

#include "relayclient.h"

#include <gtest/gtest.h>

#include <set>

namespace tellwave::server::test {

nlohmann::json change(const std::string& id, std::int64_t baseVersion, const std::string& body)
{
    // Every change is a live script in folder Talks with fixed tags and times, so only id, base
    // version and body differ between calls.
    return {{"id", id},
            {"baseVersion", baseVersion},
            {"deleted", false},
            {"title", "Title " + id},
            {"body", body},
            {"folder", "Talks"},
            {"tags", {"intro", "draft"}},
            {"createdAt", 1700000000000},
            {"updatedAt", 1700000001000}};
}

void expectSyncVersionsAndConflicts(const ApiClient& first, const ApiClient& second,
                                    const std::string& token)
{
    // Every push names its device "Desk".
    auto push = [&](const ApiClient& api, nlohmann::json changes) {
        return api.post("/api/sync/push", {{"deviceName", "Desk"}, {"changes", std::move(changes)}},
                        token);
    };
    // A base version of 0 creates a script, so both come back at version 1.
    auto reply = push(first, {change("a", 0), change("b", 0)});
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["results"],
              (nlohmann::json{{{"id", "a"}, {"status", "ok"}, {"version", 1}},
                              {{"id", "b"}, {"status", "ok"}, {"version", 1}}}));

    // A stale base is refused with the stored version, whichever instance is asked.
    reply = push(second, {change("a", 0, "stale"), change("a", 1, "edited")});
    ASSERT_EQ(reply.status, 200) << reply.body;
    // Changes in one push are applied in order. Base 0 conflicts and reports the stored 1, then
    // base 1 matches and yields 2.
    EXPECT_EQ(reply.json["results"][0],
              (nlohmann::json{{"id", "a"}, {"status", "conflict"}, {"version", 1}}));
    EXPECT_EQ(reply.json["results"][1],
              (nlohmann::json{{"id", "a"}, {"status", "ok"}, {"version", 2}}));

    // A tombstone for b on its current version 1. The empty fields and createdAt 0 go with deleted
    // true.
    nlohmann::json deletion = {{"id", "b"},
                               {"baseVersion", 1},
                               {"deleted", true},
                               {"title", ""},
                               {"body", ""},
                               {"folder", ""},
                               {"tags", nlohmann::json::array()},
                               {"createdAt", 0},
                               {"updatedAt", 1700000009000}};
    reply = push(first, {deletion});
    EXPECT_EQ(reply.json["results"][0]["status"], "ok");

    reply = second.get("/api/sync/pull?since=0", token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto& scripts = reply.json["scripts"];
    // Only two entries, although a went through versions 1 and 2 and b through 1 and 2.
    ASSERT_EQ(scripts.size(), 2u) << reply.body;
    // Latest state only, ordered by change: a's edit, then b's deletion.
    EXPECT_EQ(scripts[0]["id"], "a");
    EXPECT_EQ(scripts[0]["version"], 2);
    EXPECT_EQ(scripts[0]["body"], "edited");
    EXPECT_EQ(scripts[0]["tags"], (nlohmann::json{"intro", "draft"}));
    EXPECT_EQ(scripts[0]["folder"], "Talks");
    EXPECT_EQ(scripts[0]["createdAt"], 1700000000000);
    EXPECT_FALSE(scripts[0].contains("deletedAt"));
    EXPECT_EQ(scripts[1]["id"], "b");
    // The deletion itself raised b from version 1 to 2.
    EXPECT_EQ(scripts[1]["version"], 2);
    EXPECT_TRUE(scripts[1]["deletedAt"].is_number());
    EXPECT_EQ(scripts[1]["body"], "");
    EXPECT_EQ(reply.json["more"], false);

    // The cursor from a complete pull. Pulling again from it returns nothing and echoes the same
    // cursor.
    const auto cursor = reply.json["cursor"].get<std::int64_t>();
    reply = first.get("/api/sync/pull?since=" + std::to_string(cursor), token);
    EXPECT_EQ(reply.json["scripts"].size(), 0u);
    EXPECT_EQ(reply.json["cursor"], cursor);

    // A script brought back after its deletion starts from the tombstone's version.
    reply = push(second, {change("b", 2, "back again")});
    // Base 2 matches the tombstone, so the revived script gets version 3 and shows again in a pull
    // from the old cursor.
    EXPECT_EQ(reply.json["results"][0],
              (nlohmann::json{{"id", "b"}, {"status", "ok"}, {"version", 3}}));
    reply = first.get("/api/sync/pull?since=" + std::to_string(cursor), token);
    ASSERT_EQ(reply.json["scripts"].size(), 1u);
    EXPECT_FALSE(reply.json["scripts"][0].contains("deletedAt"));
}

void expectPagedPull(const ApiClient& api, const std::string& token, int scripts)
{
    // Ids run s0 to s(n-1), all new at base 0.
    nlohmann::json changes = nlohmann::json::array();
    for (int i = 0; i < scripts; ++i) {
        changes.push_back(change("s" + std::to_string(i), 0));
    }
    // Pushes in batches of 200. For 450, the batches start at 0, 200 and 400 and hold 200, 200 and
    // 50 changes. The min keeps the last slice inside the array.
    for (std::size_t start = 0; start < changes.size(); start += 200) {
        nlohmann::json batch(changes.begin() + static_cast<long>(start),
                             changes.begin() +
                                 static_cast<long>(std::min(changes.size(), start + 200)));
        ASSERT_EQ(
            api.post("/api/sync/push", {{"deviceName", "Desk"}, {"changes", batch}}, token).status,
            200);
    }
    std::set<std::string> seen;
    std::int64_t cursor = 0;
    int pages = 0;
    // The cap of 100 pages stops a server that always reports more from looping forever.
    for (; pages < 100; ++pages) {
        const auto reply = api.get("/api/sync/pull?since=" + std::to_string(cursor), token);
        ASSERT_EQ(reply.status, 200);
        for (const auto& script : reply.json["scripts"]) {
            // insert returns false for an id seen before, which flags a script delivered on two
            // pages.
            EXPECT_TRUE(seen.insert(script["id"].get<std::string>()).second)
                << "twice: " << script["id"];
        }
        // The cursor must rise strictly with each page.
        EXPECT_GT(reply.json["cursor"].get<std::int64_t>(), cursor);
        cursor = reply.json["cursor"];
        if (!reply.json["more"].get<bool>()) {
            break;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(scripts));
    // The break skips ++pages, so a pull that ends on its first page leaves pages at 0.
    EXPECT_GT(pages, 0); // more than one page was needed
}

void expectRelayFanOut(std::uint16_t firstPort, std::uint16_t secondPort, const std::string& tokenA,
                       const std::string& tokenB)
{
    // Desk and phone use the first instance, tablet the second, and account B has a connection on
    // each.
    RelayClient desk(firstPort, tokenA, "desk");
    RelayClient tablet(secondPort, tokenA, "tablet");
    RelayClient phone(firstPort, tokenA, "phone");
    RelayClient stranger(secondPort, tokenB, "stranger");
    RelayClient strangerHere(firstPort, tokenB, "stranger-here");
    // Cross-instance joins are asynchronous; a probe that arrives proves the path is open.
    for (int attempt = 0; attempt < 50; ++attempt) {
        desk.send("{\"type\":\"probe\"}");
        if (tablet.read(std::chrono::milliseconds(200))) {
            break;
        }
    }
    // Drain probes that were still on their way.
    while (tablet.read(std::chrono::milliseconds(300))) {
    }
    // Phone shares desk's account, so it got the probes too.
    while (phone.read(std::chrono::milliseconds(100))) {
    }

    constexpr int frames = 200;
    // 200 frames are sent back to back, and each receiver must read them in the same order.
    for (int i = 0; i < frames; ++i) {
        desk.send("{\"type\":\"ping\",\"n\":" + std::to_string(i) + "}");
    }
    for (RelayClient* receiver : {&tablet, &phone}) {
        for (int i = 0; i < frames; ++i) {
            // The default timeout of 10 seconds applies to each frame.
            const auto frame = receiver->read();
            ASSERT_TRUE(frame) << "frame " << i << " missing";
            ASSERT_EQ(*frame, "{\"type\":\"ping\",\"n\":" + std::to_string(i) + "}");
        }
    }
    // The other account heard nothing of it, on either instance, and the sender no echo.
    EXPECT_FALSE(stranger.read(std::chrono::milliseconds(300)));
    EXPECT_FALSE(strangerHere.read(std::chrono::milliseconds(100)));
    EXPECT_FALSE(desk.read(std::chrono::milliseconds(100)));
}

} // namespace tellwave::server::test
