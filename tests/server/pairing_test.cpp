/*
 * Tests desk pairing and handoff codes: a signed-in account makes a short-lived numeric code, and
 * another device claims it without credentials to get its own token for that account. The
 * fixture's members are initialised in declaration order, so server starts, api connects to it,
 * and token signs up the desk account before any test body runs. makeCode posts with that token,
 * while claim posts unauthenticated. The tests cover one-time use, expiry, code reuse when the
 * code space is crowded, a per-account code limit and a per-address guessing limit.
 */
#include "support/apiclient.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace tellwave::server::test {
namespace {

class Pairing : public ::testing::Test {
protected:
    TestServer server;
    ApiClient api{server.port()};
    std::string token = api.signUp("desk@example.com");

    ApiReply makeCode(const std::string& name = "Studio iMac")
    {
        // The desk object's id and name are stored with the code and handed back to whoever claims
        // it.
        return api.post("/api/pair/code", {{"desk", {{"id", "desk-1"}, {"name", name}}}}, token);
    }
    ApiReply claim(const std::string& code)
    {
        return api.post("/api/pair/claim", {{"code", code}});
    }
};

TEST_F(Pairing, ClaimSignsTheDeviceInToTheDesksAccountOnce)
{
    const auto code = makeCode();
    ASSERT_EQ(code.status, 200) << code.body;
    EXPECT_TRUE(std::regex_match(code.json["code"].get<std::string>(), std::regex("[0-9]{6}")));
    // Codes are six digits and last 600 seconds.
    EXPECT_EQ(code.json["expiresInSec"], 600);

    const auto claimed = claim(code.json["code"]);
    ASSERT_EQ(claimed.status, 200) << claimed.body;
    EXPECT_EQ(claimed.json["desk"], (nlohmann::json{{"id", "desk-1"}, {"name", "Studio iMac"}}));
    EXPECT_EQ(claimed.json["user"]["email"], "desk@example.com");
    EXPECT_EQ(claimed.headers.at("set-auth-token"), claimed.json["token"]);
    // The claiming device gets a token of its own, separate from the desk's.
    EXPECT_NE(claimed.json["token"], token);
    EXPECT_EQ(api.get("/api/sync/pull", claimed.json["token"]).status, 200);

    // A claimed code is gone, so a second claim finds nothing.
    EXPECT_EQ(claim(code.json["code"]).status, 404);
}

TEST_F(Pairing, RefusesExpiredMalformedAndUnsignedRequests)
{
    const auto code = makeCode();
    // Forces every pair code to an expiry the server treats as past; the expired code then answers
    // 404 like an unknown one.
    server.execSql("UPDATE pair_codes SET expires_at = 1");
    EXPECT_EQ(claim(code.json["code"]).status, 404);
    // Malformed codes, five digits or letters, are refused as invalid rather than looked up.
    EXPECT_EQ(claim("12345").message(), "Invalid code");
    EXPECT_EQ(claim("abcdef").message(), "Invalid code");
    EXPECT_EQ(api.post("/api/pair/claim", nlohmann::json::object()).message(),
              "Missing field: code");
    // Making a code requires a token.
    EXPECT_EQ(api.post("/api/pair/code", {{"desk", {{"id", "d"}}}}).status, 401);
    EXPECT_EQ(api.post("/api/pair/code", nlohmann::json::object(), token).message(),
              "Missing field: desk");
}

// Fills every six-digit code from 000000 to 999999 for the fixture's only account. Codes below
// 500000 get a far-future expiry and the rest get 1, so only the upper half counts as expired and
// free.
TEST_F(Pairing, NewCodesAvoidLiveOnesAndReuseExpiredOnes)
{
    // Half the code space live, the other half expired: every new code must come from the
    // expired half, replacing what was there.
    server.execSql(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
        "INSERT INTO pair_codes SELECT printf('%06d', i), (SELECT id FROM accounts), "
        "'other-desk', 'Other', CASE WHEN i < 500000 THEN 9000000000000 ELSE 1 END FROM n");
    std::set<std::string> codes;
    for (int i = 0; i < 10; ++i) {
        const auto reply = makeCode();
        ASSERT_EQ(reply.status, 200) << reply.body;
        const std::string code = reply.json["code"];
        // A plain string comparison works here because every code is six zero-padded digits.
        EXPECT_GE(code, "500000");
        codes.insert(code);
        // Claiming each new code returns desk-1, which shows the expired row was replaced rather
        // than left alone.
        const auto claimed = claim(code);
        EXPECT_EQ(claimed.json["desk"]["id"], "desk-1");
    }
    // Ten distinct codes means no expired code was handed out twice.
    EXPECT_EQ(codes.size(), 10u);
}

TEST_F(Pairing, CodesPerAccountAreLimited)
{
    int made = 0;
    // The loop stops at the first refusal. Twenty codes are made and the 21st is refused with 429.
    for (int i = 0; i < 30 && makeCode().status == 200; ++i) {
        ++made;
    }
    EXPECT_EQ(made, 20);
    EXPECT_EQ(makeCode().status, 429);
}

TEST_F(Pairing, GuessingIsCutOffPerAddress)
{
    const std::string live = makeCode().json["code"];
    const std::string wrong = live == "000000" ? "000001" : "000000";
    int refused = 0;
    int tries = 0;
    // ++tries also runs after the refused iteration, so ten 404 answers plus the one 429 leave
    // tries at 11.
    for (; tries < 30 && refused == 0; ++tries) {
        const auto reply = claim(wrong);
        if (reply.status == 429) {
            ++refused;
            // The 429 answer tells the client to wait 60 seconds.
            EXPECT_EQ(reply.headers.at("retry-after"), "60");
        } else {
            EXPECT_EQ(reply.status, 404);
        }
    }
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(tries, 11); // ten at once, then one every six seconds
    // Even the right code waits: the limit comes before the code is looked at.
    EXPECT_EQ(claim(live).status, 429);
}

TEST_F(Pairing, HandoffCodeGivesOneSignIn)
{
    const auto made = api.post("/api/handoff", nlohmann::json::object(), token);
    ASSERT_EQ(made.status, 200);
    const std::string code = made.json["code"];
    // A handoff code signs the claimer in once. Reuse is refused with 400, unlike the 404 a reused
    // pair code gets.
    const auto claimed = api.post("/api/handoff/claim", {{"code", code}});
    ASSERT_EQ(claimed.status, 200) << claimed.body;
    EXPECT_EQ(claimed.json["user"]["email"], "desk@example.com");
    EXPECT_FALSE(claimed.json["token"].get<std::string>().empty());
    EXPECT_EQ(api.post("/api/handoff/claim", {{"code", code}}).status, 400);

    const auto stale = api.post("/api/handoff", nlohmann::json::object(), token);
    // An expired handoff code is also refused with 400, and making a handoff code needs a token.
    server.execSql("UPDATE handoff_codes SET expires_at = 1");
    EXPECT_EQ(api.post("/api/handoff/claim", {{"code", stale.json["code"]}}).status, 400);
    EXPECT_EQ(api.post("/api/handoff", nlohmann::json::object()).status, 401);
}

} // namespace
} // namespace tellwave::server::test
