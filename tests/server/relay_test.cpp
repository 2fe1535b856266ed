/*
 * End-to-end tests of the relay on one server: fan-out within an account, token checks when
 * connecting, closing on sign-out and on password reset, very large frames, dropping binary
 * frames, and cutting off a reader that falls too far behind. Each fixture test gets a fresh
 * server and client; the slow-reader test builds its own server with a small queue bound.
 */
#include "support/apiclient.h"
#include "support/relayclient.h"
#include "support/scenarios.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <thread>

namespace tellwave::server::test {
namespace {

using namespace std::chrono_literals;

class Relay : public ::testing::Test {
protected:
    TestServer server;
    ApiClient api{server.port()};
};

TEST_F(Relay, FramesReachTheAccountsOtherConnectionsInOrderAndNoOneElse)
{
    expectRelayFanOut(server.port(), server.port(), api.signUp("a@example.com"),
                      api.signUp("b@example.com"));
}

TEST_F(Relay, RefusesMissingOrBadTokens)
{
    const std::string token = api.signUp("a@example.com");
    // tryConnect returns the status of the upgrade attempt: 101 for a switch, 401 for an unknown
    // or empty token or an empty device name.
    EXPECT_EQ(RelayClient::tryConnect(server.port(), "made-up", "desk"), 401);
    EXPECT_EQ(RelayClient::tryConnect(server.port(), "", "desk"), 401);
    EXPECT_EQ(RelayClient::tryConnect(server.port(), token, ""), 401);
    EXPECT_EQ(RelayClient::tryConnect(server.port(), token, "desk"), 101);
    // A signed-out token no longer opens the relay.
    ASSERT_EQ(api.post("/api/auth/sign-out", nlohmann::json::object(), token).status, 200);
    EXPECT_EQ(RelayClient::tryConnect(server.port(), token, "desk"), 401);
}

// The client sees its close before the server has counted the connection out.
bool connectionsFallTo(TestServer& server, std::size_t count)
{
    // Polls every 10 ms and gives up after 5 s.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (server.server().relayConnections() != count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST_F(Relay, SignOutClosesThatSignInsConnectionsAndAResetClosesThemAll)
{
    const std::string phoneToken = api.signUp("revoke@example.com");
    // The second sign-up of the same email falls back to sign-in, giving a second token for the
    // same account.
    const std::string deskToken = api.signUp("revoke@example.com");
    const std::string otherAccount = api.signUp("bystander@example.com");
    RelayClient phone(server.port(), phoneToken, "phone");
    RelayClient desk(server.port(), deskToken, "desk");
    RelayClient bystander(server.port(), otherAccount, "bystander");
    // Signing out the phone's token closes only the phone, leaving desk and bystander, hence two
    // connections.
    ASSERT_EQ(api.post("/api/auth/sign-out", nlohmann::json::object(), phoneToken).status, 200);
    EXPECT_TRUE(phone.closedByServer(5s));
    EXPECT_TRUE(connectionsFallTo(server, 2));

    // Requests a reset code, reads it from the server's last mail and sets a new password; the
    // reset closes the account's remaining connection, the desk.
    ASSERT_EQ(api.post("/api/auth/email-otp/send-verification-otp",
                       {{"email", "revoke@example.com"}, {"type", "forget-password"}})
                  .status,
              200);
    ASSERT_EQ(api.post("/api/auth/email-otp/reset-password",
                       {{"email", "revoke@example.com"},
                        {"otp", server.lastCodeFor("revoke@example.com")},
                        {"password", "a new password"}})
                  .status,
              200);
    EXPECT_TRUE(desk.closedByServer(5s));
    EXPECT_TRUE(connectionsFallTo(server, 1)); // the other account's stays
}

TEST_F(Relay, CarriesAFrameOfThirtyTwoMebibytes)
{
    const std::string token = api.signUp("big@example.com");
    RelayClient desk(server.port(), token, "desk");
    RelayClient tablet(server.port(), token, "tablet");
    // A sync message carries every script: one frame, as large as a big library.
    std::string frame = "{\"type\":\"sync\",\"scripts\":\"";
    // 32u << 20 is 33,554,432 bytes of 'x', plus the JSON wrapper.
    frame.append(32u << 20, 'x');
    frame += "\"}";
    desk.send(frame);
    const auto received = tablet.read(30s);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->size(), frame.size());
    EXPECT_EQ(*received, frame);
    // The connection goes on working after it.
    desk.send("{\"type\":\"ping\"}");
    EXPECT_EQ(tablet.read(), "{\"type\":\"ping\"}");
}

TEST_F(Relay, BinaryFramesAreNotRelayed)
{
    const std::string token = api.signUp("bin@example.com");
    RelayClient desk(server.port(), token, "desk");
    RelayClient tablet(server.port(), token, "tablet");
    // The binary frame is dropped, so the first thing the tablet reads is the text frame.
    desk.sendBinary("\x01\x02");
    desk.send("text");
    EXPECT_EQ(tablet.read(), "text");
}

TEST(RelaySlowReader, IsClosedOnceItsUnsentDataPassesTheBound)
{
    // A 1 MiB bound on the data queued for one connection.
    TestServer server([](ServerOptions& options) { options.relayQueueLimitBytes = 1u << 20; });
    ApiClient api(server.port());
    const std::string token = api.signUp("slow@example.com");
    RelayClient desk(server.port(), token, "desk");
    RelayClient fast(server.port(), token, "fast");
    {
        // Constructed with false, this client is the one that falls behind, so its unsent data
        // builds up on the server.
        RelayClient slow(server.port(), token, "slow", false);
        const std::string frame(64 * 1024, 'x');
        // In step with the fast reader, so only the slow one falls behind: 25 MiB in all, far
        // more than socket buffers and the bound hold.
        for (int i = 0; i < 400; ++i) {
            // 400 frames of 64 KiB each, 25 MiB in all; waiting for the fast reader each time
            // keeps that one from falling behind.
            desk.send(frame);
            ASSERT_TRUE(fast.read()) << "frame " << i;
        }
        // Fewer connections once the slow one is dropped; the others stay.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Waits up to 10 s for the count to drop to desk and fast.
        while (server.server().relayConnections() > 2 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(server.server().relayConnections(), 2u);
        EXPECT_TRUE(slow.closedByServer(10s));
    }
    // The remaining connections go on relaying after the slow one is dropped.
    desk.send("still here");
    EXPECT_EQ(fast.read(), "still here");
}

} // namespace
} // namespace tellwave::server::test
