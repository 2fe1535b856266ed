/*
 * Exercises the server's account endpoints over HTTP: password sign-up and sign-in, sign-out,
 * one-time email codes for sign-in and password reset, and the exact refusal texts clients rely
 * on. gtest builds a new fixture for each test, so each test gets its own TestServer and an
 * ApiClient bound to that server's port. Because api is initialised from server, server must stay
 * declared first. Tests read the codes the server produced through server.lastCodeFor and force
 * expiry by rewriting tables with server.execSql. The last test builds its own server with mail
 * turned off.
 */
#include "support/apiclient.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

namespace tellwave::server::test {
namespace {

class Accounts : public ::testing::Test {
protected:
    TestServer server;
    ApiClient api{server.port()};

    // Defaults to a sign-in code; the reset tests pass "forget-password" instead.
    ApiReply sendCode(const std::string& email, const std::string& type = "sign-in")
    {
        return api.post("/api/auth/email-otp/send-verification-otp",
                        {{"email", email}, {"type", type}});
    }
    ApiReply codeSignIn(const std::string& email, const std::string& otp)
    {
        return api.post("/api/auth/sign-in/email-otp", {{"email", email}, {"otp", otp}});
    }
};

TEST_F(Accounts, SignUpAnswersTokenInHeaderAndBodyAndTheTokenWorks)
{
    // The empty name and the padded, mixed-case email check that the server trims and lowercases
    // the address and derives a name when none is given.
    const auto reply =
        api.post("/api/auth/sign-up/email",
                 {{"name", ""}, {"email", "  Ada@Example.com "}, {"password", "12345678"}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    const std::string token = reply.json["token"];
    EXPECT_EQ(token.size(), 43u); // 256 bits as unpadded base64url
    EXPECT_EQ(reply.headers.at("set-auth-token"), token);
    EXPECT_EQ(reply.json["user"]["email"], "ada@example.com");
    // With no name supplied, the name comes from the part of the address before the @.
    EXPECT_EQ(reply.json["user"]["name"], "ada");
    EXPECT_FALSE(reply.json["user"]["id"].get<std::string>().empty());
    // A pull with the fresh token proves the token is accepted at once, not just issued.
    EXPECT_EQ(api.get("/api/sync/pull?since=0", token).status, 200);

    // Signing in with a differently cased address reaches the same user and gets a new token
    // rather than the sign-up one.
    const auto again = api.post("/api/auth/sign-in/email",
                                {{"email", "ADA@example.com"}, {"password", "12345678"}});
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.json["user"], reply.json["user"]);
    EXPECT_NE(again.json["token"], reply.json["token"]);
}

TEST_F(Accounts, RefusalsCarryTheTextsTheClientMaps)
{
    // Pre-creates the account that the "User already exists" and wrong-password cases depend on.
    api.signUp("taken@example.com", "right password");
    struct Case {
        const char* path;
        nlohmann::json body;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"/api/auth/sign-up/email",
         {{"email", "taken@example.com"}, {"password", "another one"}},
         422,
         "User already exists"},
        {"/api/auth/sign-up/email",
         {{"email", "new@example.com"}, {"password", "1234567"}},
         400,
         "Password must be at least 8 characters"},
        // Eight characters that are not eight bytes still count as eight.
        {"/api/auth/sign-up/email",
         {{"email", "short@example.com"}, {"password", "ééééééé"}},
         400,
         "Password must be at least 8 characters"},
        {"/api/auth/sign-in/email",
         {{"email", "taken@example.com"}, {"password", "wrong password"}},
         401,
         "Invalid email or password"},
        {"/api/auth/sign-in/email",
         {{"email", "nobody@example.com"}, {"password", "right password"}},
         401,
         "Invalid email or password"},
        {"/api/auth/sign-in/email", {{"password", "right password"}}, 400, "Missing field: email"},
        {"/api/auth/sign-in/email",
         {{"email", "not an email"}, {"password", "x"}},
         400,
         "Invalid email"},
        {"/api/auth/sign-in/email",
         {{"email", 42}, {"password", "x"}},
         400,
         "Field email must be text"},
        {"/api/auth/sign-in/email-otp",
         {{"email", "taken@example.com"}, {"otp", "000000"}},
         400,
         "Invalid OTP"},
        {"/api/auth/sign-in/email-otp",
         {{"email", "taken@example.com"}, {"otp", "12ab56"}},
         400,
         "Invalid OTP"},
        {"/api/auth/email-otp/send-verification-otp",
         {{"email", "taken@example.com"}, {"type", "other"}},
         400,
         "Invalid type"},
        {"/api/auth/sign-in/social",
         {{"provider", "google"}, {"idToken", {{"token", "x"}}}},
         400,
         "Sign-in with google is not set up on this server"},
        {"/api/auth/sign-out", nlohmann::json::object(), 401, "Unauthorized"},
    };
    // Each case posts its body and checks both status and message text. The unknown-address and
    // wrong-password sign-ins expect the same 401 text, so the reply does not show which of the
    // two failed.
    for (const Case& c : cases) {
        // Labels any failure with the path and body, so a broken row in the table can be
        // identified.
        SCOPED_TRACE(std::string(c.path) + " " + c.body.dump());
        const auto reply = api.post(c.path, c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.message(), c.message);
    }
}

TEST_F(Accounts, SignOutRevokesOnlyThatToken)
{
    // Two separate tokens are obtained so that revoking one can be checked against the other.
    const std::string first = api.signUp("two@example.com");
    const std::string second = api.signUp("two@example.com");
    EXPECT_EQ(api.post("/api/auth/sign-out", nlohmann::json::object(), first).status, 200);
    EXPECT_EQ(api.get("/api/sync/pull", first).status, 401);
    // Once revoked, the token no longer authorises even another sign-out.
    EXPECT_EQ(api.post("/api/auth/sign-out", nlohmann::json::object(), first).status, 401);
    EXPECT_EQ(api.get("/api/sync/pull", second).status, 200);
}

TEST_F(Accounts, CodeSignInCreatesTheAccountAndUsesTheCodeUp)
{
    // The code is requested with a mixed-case address but looked up lowercased, which checks that
    // the address is normalised before the code is stored.
    ASSERT_EQ(sendCode("Fresh@Example.com").status, 200);
    const std::string code = server.lastCodeFor("fresh@example.com");
    ASSERT_EQ(code.size(), 6u);
    const auto reply = codeSignIn("fresh@example.com", code);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["user"]["email"], "fresh@example.com");
    EXPECT_EQ(reply.headers.at("set-auth-token"), reply.json["token"]);
    // Replaying a code that has already signed in is refused, so each code works once.
    EXPECT_EQ(codeSignIn("fresh@example.com", code).message(), "Invalid OTP");

    // The same email by code later is the same account.
    ASSERT_EQ(sendCode("fresh@example.com").status, 200);
    const auto later = codeSignIn("fresh@example.com", server.lastCodeFor("fresh@example.com"));
    // The second code sign-in returns the same user id, so a code sign-in only creates an account
    // the first time.
    EXPECT_EQ(later.json["user"]["id"], reply.json["user"]["id"]);
}

TEST_F(Accounts, CodeAllowsFiveTriesThenRefusesEvenTheRightOne)
{
    ASSERT_EQ(sendCode("guess@example.com").status, 200);
    const std::string code = server.lastCodeFor("guess@example.com");
    // Picks a guess that is certainly different from the real code.
    const std::string wrong = code == "111111" ? "222222" : "111111";
    // Four wrong tries use up four of the five allowed attempts. The fifth attempt, with the right
    // code, still succeeds.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(codeSignIn("guess@example.com", wrong).message(), "Invalid OTP");
    }
    // The fifth try is still a try.
    EXPECT_EQ(codeSignIn("guess@example.com", code).status, 200);

    // A new code starts a fresh attempt count. Five wrong tries use up all five attempts, so the
    // sixth attempt is refused with 429 even though it carries the right code.
    ASSERT_EQ(sendCode("guess@example.com").status, 200);
    const std::string next = server.lastCodeFor("guess@example.com");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(codeSignIn("guess@example.com", next == "111111" ? "222222" : "111111").message(),
                  "Invalid OTP");
    }
    const auto sixth = codeSignIn("guess@example.com", next);
    EXPECT_EQ(sixth.status, 429);
    EXPECT_EQ(sixth.message(), "Too many attempts");
}

TEST_F(Accounts, ExpiredCodeSaysSo)
{
    ASSERT_EQ(sendCode("late@example.com").status, 200);
    const std::string code = server.lastCodeFor("late@example.com");
    // Rewrites every stored code with an expiry the server treats as already past. The reply is
    // then "OTP expired" rather than the generic "Invalid OTP".
    server.execSql("UPDATE email_codes SET expires_at = 1");
    EXPECT_EQ(codeSignIn("late@example.com", code).message(), "OTP expired");
}

TEST_F(Accounts, PasswordResetChangesThePasswordAndSignsEveryDeviceOut)
{
    // Two tokens stand for two signed-in devices; both must stop working after the reset.
    const std::string device1 = api.signUp("reset@example.com", "old password");
    const std::string device2 = api.signUp("reset@example.com", "old password");
    ASSERT_EQ(sendCode("reset@example.com", "forget-password").status, 200);
    const std::string code = server.lastCodeFor("reset@example.com");
    ASSERT_FALSE(code.empty());

    // A short new password is refused without using the code up.
    auto reply = api.post("/api/auth/email-otp/reset-password",
                          {{"email", "reset@example.com"}, {"otp", code}, {"password", "short"}});
    // The next request reuses the same code and succeeds, which shows the password check runs
    // before the code is spent.
    EXPECT_EQ(reply.message(), "Password must be at least 8 characters");
    reply = api.post("/api/auth/email-otp/reset-password",
                     {{"email", "reset@example.com"}, {"otp", code}, {"password", "new password"}});
    ASSERT_EQ(reply.status, 200) << reply.body;

    EXPECT_EQ(api.get("/api/sync/pull", device1).status, 401);
    EXPECT_EQ(api.get("/api/sync/pull", device2).status, 401);
    // The old password is rejected and the new one accepted.
    EXPECT_EQ(api.post("/api/auth/sign-in/email",
                       {{"email", "reset@example.com"}, {"password", "old password"}})
                  .status,
              401);
    EXPECT_EQ(api.post("/api/auth/sign-in/email",
                       {{"email", "reset@example.com"}, {"password", "new password"}})
                  .status,
              200);
    // A sign-in code cannot reset a password.
    ASSERT_EQ(sendCode("reset@example.com").status, 200);
    reply = api.post("/api/auth/email-otp/reset-password",
                     {{"email", "reset@example.com"},
                      {"otp", server.lastCodeFor("reset@example.com")},
                      {"password", "third password"}});
    // The code was sent with type "sign-in", so the reset endpoint rejects it as invalid: code
    // types are not interchangeable.
    EXPECT_EQ(reply.message(), "Invalid OTP");
}

TEST_F(Accounts, ResetCodeForUnknownEmailLooksTheSameButSendsNothing)
{
    // An unknown address gets the same 200 as a known one. The empty result from lastCodeFor shows
    // that no code was produced.
    EXPECT_EQ(sendCode("ghost@example.com", "forget-password").status, 200);
    EXPECT_EQ(server.lastCodeFor("ghost@example.com"), "");
}

TEST(AccountsWithoutMail, CodesAreOffAndSaySo)
{
    // Clearing mailDir turns off email codes. The config reply then reports emailCodes false, and
    // sending a code returns 503 with its own message.
    TestServer server([](ServerOptions& options) { options.mailDir.clear(); });
    ApiClient api(server.port());
    EXPECT_EQ(api.get("/api/config").json,
              (nlohmann::json{{"emailCodes", false}, {"google", nullptr}, {"apple", nullptr}}));
    const auto reply = api.post("/api/auth/email-otp/send-verification-otp",
                                {{"email", "a@example.com"}, {"type", "sign-in"}});
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.message(), "Email is not set up on this server");
}

} // namespace
} // namespace tellwave::server::test
