/*
 * Covers the server's public message endpoints and its general HTTP behaviour: feedback and error
 * reports with their size and rate limits, the /api/config reply, JSON error bodies for routing
 * and parse failures, raw malformed requests, and the update feed. The Messages fixture pairs one
 * TestServer with an ApiClient on its port. Updates instead writes release folders into a TempDir
 * before any server exists, and each test then starts a server pointed at that folder through
 * ServerOptions. Servers that need other options are built inside the test with a callback that
 * edits ServerOptions.
 */
#include "support/apiclient.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tellwave::server::test {
namespace {

class Messages : public ::testing::Test {
protected:
    TestServer server;
    ApiClient api{server.port()};
};

TEST_F(Messages, FeedbackIsAcceptedSignedInOrOutWithinItsLimits)
{
    // The message is padded with spaces. The blank case below shows that whitespace is trimmed
    // before the missing-field check.
    const nlohmann::json feedback = {{"message", "  Works well  "},
                                     {"email", "me@example.com"},
                                     {"path", "/app"},
                                     {"device", "desktop · browser · 1280×800"},
                                     {"appVersion", "1.0.0"}};
    // Signed out, the feedback carries its own email field.
    EXPECT_EQ(api.post("/api/feedback", feedback).status, 200);
    const std::string token = api.signUp("fan@example.com");
    auto signedIn = feedback;
    // Signed in, the email field is dropped because the account supplies it.
    signedIn.erase("email");
    EXPECT_EQ(api.post("/api/feedback", signedIn, token).status, 200);
    // A token that stopped working does not lose the feedback.
    EXPECT_EQ(api.post("/api/feedback", signedIn, "stale-token").status, 200);

    auto longest = feedback;
    // 5000 characters is the largest accepted message; one more is refused with 400.
    longest["message"] = std::string(5000, 'a');
    EXPECT_EQ(api.post("/api/feedback", longest).status, 200);
    longest["message"] = std::string(5001, 'a');
    EXPECT_EQ(api.post("/api/feedback", longest).status, 400);
    auto blank = feedback;
    blank["message"] = "   ";
    EXPECT_EQ(api.post("/api/feedback", blank).message(), "Missing field: message");
}

TEST_F(Messages, ReportsAreLimitedInSizeAndPerAddress)
{
    // The message is "[window] " (9 characters) plus 491 characters, 500 in all, exactly at the
    // limit. The 501-character message below is refused.
    const nlohmann::json report = {{"message", "[window] " + std::string(491, 'x')},
                                   {"stack", std::string(4000, 's')},
                                   {"path", "/app"},
                                   {"appVersion", "1.0.0"}};
    EXPECT_EQ(api.post("/api/report", report).status, 200);
    auto tooLong = report;
    tooLong["message"] = std::string(501, 'x');
    EXPECT_EQ(api.post("/api/report", tooLong).status, 400);
    // Counts start with the one accepted report. The refused long report also counts toward the
    // per-address limit of 20, so 18 more are accepted in the loop, making 19. The next post is
    // the single 429, which stops the loop.
    int accepted = 1;
    int refused = 0;
    for (int i = 0; i < 40 && refused == 0; ++i) {
        const auto reply = api.post("/api/report", report);
        accepted += reply.status == 200;
        refused += reply.status == 429;
    }
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(accepted, 19); // 20 at once, counting the refused long one
}

TEST_F(Messages, ConfigNamesProvidersOnlyWhenConfigured)
{
    // Without client ids, both provider entries are JSON null.
    EXPECT_EQ(api.get("/api/config").json,
              (nlohmann::json{{"emailCodes", true}, {"google", nullptr}, {"apple", nullptr}}));
    // A second server, started with client ids set, reports them as given.
    TestServer withProviders([](ServerOptions& options) {
        options.googleClientId = "google-id";
        options.appleClientId = "apple-id";
    });
    const auto config = ApiClient(withProviders.port()).get("/api/config").json;
    EXPECT_EQ(config["google"], "google-id");
    EXPECT_EQ(config["apple"], "apple-id");
}

TEST_F(Messages, FailuresAreJsonWithTheRightStatus)
{
    struct Case {
        std::string method;
        std::string target;
        std::string body;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"GET", "/api/nothing", "", 404, "Not found"},
        {"GET", "/", "", 404, "Not found"},
        {"GET", "/api/auth/sign-in/email", "", 405, "Method not allowed"},
        {"DELETE", "/api/sync/push", "", 405, "Method not allowed"},
        {"POST", "/api/auth/sign-in/email", "{\"email\":", 400, "Invalid JSON body"},
        {"POST", "/api/auth/sign-in/email", "[1,2]", 400, "Invalid JSON body"},
        {"POST", "/api/auth/sign-in/email", "\"text\"", 400, "Invalid JSON body"},
        {"POST", "/api/auth/sign-in/email", "{\"email\":\"\\ud800\"}", 400, "Invalid JSON body"},
        {"POST", "/api/pair/claim", "{\"code\":{\"deep\":[[[[[[[]]]]]]]}}", 400,
         "Field code must be text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target + " " + c.body);
        const auto reply = api.send(c.method, c.target, c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.message(), c.message);
        // Every failure, including 404 and 405, answers with a JSON body.
        EXPECT_EQ(reply.headers.at("content-type"), "application/json");
    }
    // The 405 reply names the allowed method in its Allow header.
    EXPECT_EQ(api.send("GET", "/api/auth/sign-in/email", "").headers["allow"], "POST");
}

TEST_F(Messages, MalformedAndOversizedRequestsGetAnAnswerAndTheServerCarriesOn)
{
    // These cases are raw bytes sent without the client's own framing. They cover garbage, an
    // unknown HTTP version, an oversized Content-Length (413), a bad percent escape, a body
    // shorter than its Content-Length, and a 100000-byte line.
    const struct {
        std::string bytes;
        const char* statusLine;
    } cases[] = {
        {"GARBAGE\r\n\r\n", "HTTP/1.1 400"},
        {"GET /api/config HTTP/9.9\r\n\r\n", "HTTP/1.1 400"},
        {"POST /api/feedback HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999999\r\n\r\n",
         "HTTP/1.1 413"},
        {"GET /api/%zz HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400"},
        {"POST /api/feedback HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n{", ""},
        {std::string(100000, 'A'), "HTTP/1.1 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 60));
        const std::string answer = api.raw(c.bytes);
        // The short-body case expects an empty answer, and its empty prefix matches anything.
        // Checking for a message is skipped when nothing came back.
        EXPECT_EQ(answer.substr(0, std::string(c.statusLine).size()), c.statusLine);
        if (!answer.empty()) {
            EXPECT_NE(answer.find("\"message\""), std::string::npos) << answer;
        }
    }
    // After all the malformed requests, an ordinary request still gets a 200.
    EXPECT_EQ(api.get("/api/config").status, 200);
}

class Updates : public ::testing::Test {
protected:
    TempDir releases;
    // Writes a release folder containing release.json, the archive named by its "file" field and,
    // unless signedToo is false, a .minisig file next to the archive. The signature text ends with
    // the folder name, so a test can tell which release was offered.
    void addRelease(const std::string& folder, const nlohmann::json& description,
                    bool signedToo = true)
    {
        const auto dir = releases.path() / folder;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "release.json") << description.dump();
        // A description without "file" yields an empty name, and the archive is then written to
        // the folder path itself.
        const std::string file = description.value("file", "");
        std::ofstream(dir / file) << "archive of " << folder;
        if (signedToo) {
            std::ofstream(dir / (file + ".minisig"))
                << "untrusted comment: signature\nRWQ" << folder;
        }
    }
};

TEST_F(Updates, OffersTheNewestMatchingSignedReleaseComparedNumerically)
{
    // r1 has no target or arch, so it matches any platform. r2 is only for linux x86_64, r3 has no
    // signature and r4 is only for darwin.
    addRelease("r1", {{"version", "1.2.0"},
                      {"notes", "Older"},
                      {"pub_date", "2026-01-01T00:00:00Z"},
                      {"file", "tellwave-1.2.0.tar.gz"}});
    addRelease("r2", {{"version", "1.10.0"},
                      {"notes", "Newest"},
                      {"pub_date", "2026-03-01T00:00:00Z"},
                      {"file", "tellwave-1.10.0.tar.gz"},
                      {"target", "linux"},
                      {"arch", "x86_64"}});
    addRelease("r3", {{"version", "9.0.0"}, {"file", "unsigned.tar.gz"}}, false);
    addRelease("r4", {{"version", "5.0.0"}, {"file", "mac.tar.gz"}, {"target", "darwin"}});
    TestServer server(
        [&](ServerOptions& options) { options.updatesDir = releases.path().string(); });
    ApiClient api(server.port());

    // 1.10.0 is offered over 1.2.0 because versions are compared part by part as numbers: 10 > 2,
    // although "1.10.0" sorts before "1.2.0" as text. r3's 9.0.0 is passed over because it is
    // unsigned, and r4's 5.0.0 because its target is darwin.
    const auto offer = api.get("/api/updates/linux/x86_64/1.9.3");
    ASSERT_EQ(offer.status, 200) << offer.body;
    EXPECT_EQ(offer.json["version"], "1.10.0");
    EXPECT_EQ(offer.json["notes"], "Newest");
    EXPECT_EQ(offer.json["pub_date"], "2026-03-01T00:00:00Z");
    // The offered signature is the text of the release's .minisig file.
    EXPECT_EQ(offer.json["signature"], "untrusted comment: signature\nRWQr2");
    const std::string url = offer.json["url"];
    // The url is absolute; only its path from /api/ onward is fetched through the client.
    const std::string path = url.substr(url.find("/api/"));
    EXPECT_EQ(api.get(path).body, "archive of r2");

    // aarch64 matches only the release without a target or arch.
    EXPECT_EQ(api.get("/api/updates/linux/aarch64/1.0.0").json["version"], "1.2.0");
    // An equal version, or a newer one written with two parts, gets 204, meaning nothing newer is
    // offered.
    EXPECT_EQ(api.get("/api/updates/linux/x86_64/1.10.0").status, 204);
    EXPECT_EQ(api.get("/api/updates/linux/x86_64/2.0").status, 204);
    EXPECT_EQ(api.get("/api/updates/linux/x86_64/one").message(), "Invalid version");
    // Only what a release names is served.
    EXPECT_EQ(api.get("/api/releases/r2/release.json").status, 404);
    EXPECT_EQ(api.get("/api/releases/..%2Fr2/tellwave-1.10.0.tar.gz").status, 404);
    EXPECT_EQ(api.get("/api/releases/r3/unsigned.tar.gz").status, 404);
}

TEST(UpdatesOff, AnswersNothingNewer)
{
    TestServer server;
    // With no updates folder configured, the feed answers 204 for any version.
    EXPECT_EQ(ApiClient(server.port()).get("/api/updates/linux/x86_64/1.0.0").status, 204);
}

} // namespace
} // namespace tellwave::server::test
