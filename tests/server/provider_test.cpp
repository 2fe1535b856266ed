/*
 * Tests sign-in with an identity token against a local provider that signs tokens and serves their
 * keys. The fixture points the server's Google settings at that provider's key URL and the fixed
 * issuer. claims() builds a claim set that passes every check; each refusal case changes one claim
 * or the token's form and expects 401 with a specific message.
 */
#include "support/apiclient.h"
#include "support/standinprovider.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <ctime>

namespace tellwave::server::test {
namespace {

constexpr const char* issuer = "https://id.example.test";

class ProviderSignIn : public ::testing::Test {
protected:
    StandInProvider provider;
    // Members are built in declaration order, so provider already exists when this lambda reads
    // its key URL, and api is built after server and can read its port.
    TestServer server{[this](ServerOptions& options) {
        options.googleClientId = "tellwave-google";
        options.googleJwksUrl = provider.jwksUrl();
        options.googleIssuer = issuer;
    }};
    ApiClient api{server.port()};

    // iat is now and exp is now plus expiresIn, so claims(-3600) gives a token that expired an
    // hour ago.
    static nlohmann::json claims(std::int64_t expiresIn = 600)
    {
        const std::int64_t now = std::time(nullptr);
        return {{"iss", issuer},
                {"aud", "tellwave-google"},
                {"sub", "1234"},
                {"email", "Pat@Example.com"},
                {"email_verified", true},
                {"name", "Pat Doe"},
                {"iat", now},
                {"exp", now + expiresIn}};
    }
    ApiReply signIn(const std::string& token, const std::string& provider = "google")
    {
        return api.post("/api/auth/sign-in/social",
                        {{"provider", provider}, {"idToken", {{"token", token}}}});
    }
};

TEST_F(ProviderSignIn, AValidTokenSignsInAndLinksByEmail)
{
    (void)api.signUp("pat@example.com");
    // Email sign-in gives the existing account's id, which the provider sign-in must match.
    const auto existing = api.post("/api/auth/sign-in/email",
                                   {{"email", "pat@example.com"}, {"password", "correct horse"}});
    const auto reply = signIn(provider.token(claims()));
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["user"]["id"], existing.json["user"]["id"]);
    // The token is also returned in the set-auth-token header.
    EXPECT_EQ(reply.headers.at("set-auth-token"), reply.json["token"]);

    // An email no account has creates a new account, named from the "name" claim.
    auto newcomer = claims();
    newcomer["email"] = "new@example.com";
    const auto created = signIn(provider.token(newcomer));
    ASSERT_EQ(created.status, 200) << created.body;
    EXPECT_EQ(created.json["user"]["name"], "Pat Doe");
    EXPECT_NE(created.json["user"]["id"], existing.json["user"]["id"]);
}

TEST_F(ProviderSignIn, RefusesTokensThatDoNotProveTheUser)
{
    struct Case {
        const char* name;
        std::string token;
        const char* message;
    };
    auto with = [](const char* key, nlohmann::json value) {
        auto c = claims();
        c[key] = std::move(value);
        return c;
    };
    auto without = [](const char* key) {
        auto c = claims();
        c.erase(key);
        return c;
    };
    // Going by the case names, token's second argument forges the signature and its third sets the
    // alg header.
    const std::string good = provider.token(claims());
    const Case cases[] = {
        {"forged signature", provider.token(claims(), true), "Invalid identity token"},
        {"expired", provider.token(claims(-3600)), "Identity token expired"},
        {"another audience", provider.token(with("aud", "someone-else")), "Invalid identity token"},
        {"another issuer", provider.token(with("iss", "https://evil.test")),
         "Invalid identity token"},
        {"unverified email", provider.token(with("email_verified", false)),
         "The provider did not confirm an email address"},
        {"no email", provider.token(without("email")),
         "The provider did not confirm an email address"},
        {"no expiry", provider.token(without("exp")), "Identity token expired"},
        {"alg none", provider.token(claims(), false, "none"), "Invalid identity token"},
        {"altered claims",
         good.substr(0, good.find('.') + 1) + "eyJlbWFpbCI6Im1hbGxvcnlAeC50ZXN0In0" +
             good.substr(good.rfind('.')),
         "Invalid identity token"},
        {"not a token", "abc", "Invalid identity token"},
        {"bad base64", "a.b.c!", "Invalid identity token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = signIn(c.token);
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.message(), c.message);
    }
    // The audience in a list counts too.
    EXPECT_EQ(signIn(provider.token(with("aud", {"other", "tellwave-google"}))).status, 200);
    // Forgeries do not make the service fetch the keys again and again.
    EXPECT_LE(provider.keyFetches(), 2);
    // A known provider that is not configured and an unknown provider name get different messages.
    EXPECT_EQ(signIn(good, "apple").message(), "Sign-in with apple is not set up on this server");
    EXPECT_EQ(signIn(good, "myspace").message(), "Unknown provider");
}

} // namespace
} // namespace tellwave::server::test
