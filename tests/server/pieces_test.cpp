/*
 * Unit tests for server pieces that run without a server: the relay hub's join and revocation
 * rules (using a peer that only counts calls), version parsing and ordering, the per-key rate
 * limiter and its address keys, command-line option parsing, request-target decoding, and mail
 * message formatting. Each test builds its own objects, so no state passes from one test to
 * another.
 */
#include "http/responses.h"
#include "mail/mailer.h"
#include "relay/relayhub.h"
#include "serveroptions.h"
#include "updates/releasecatalog.h"
#include "util/ratelimiter.h"

#include <gtest/gtest.h>

namespace tellwave::server {
namespace {

// Records how many frames and disconnects the hub hands it, so a test can see the hub's effect on
// a connection without a socket; the token hash is what a revocation is matched against.
class CountingPeer : public IRelayPeer {
public:
    explicit CountingPeer(std::string tokenHash)
        : m_tokenHash(std::move(tokenHash))
    {}
    void deliver(const RelayFrame&) override { ++frames; }
    void disconnect() override { ++disconnects; }
    [[nodiscard]] const std::string& tokenHash() const override { return m_tokenHash; }

    int frames = 0;
    int disconnects = 0;

private:
    std::string m_tokenHash;
};

// A connection's token is checked, then its handshake runs; a sign-out in between must still
// reach it, so the hub refuses the join.
TEST(RelayHub, ARevocationWhileAConnectionOpensRefusesItsJoin)
{
    using namespace std::chrono_literals;
    // A default time point; every case is timed from it, so only the offset joinAfter matters.
    const RelayHub::Clock::time_point start{};
    struct Case {
        const char* name;
        std::string revokedAccount;
        std::string revokedHash;
        bool revokedBeforeMark; // the token was checked after the revocation
        // How long after the revocation the join is attempted; beyond RelayHub::revocationMemory
        // the last case expects a refusal even though the revocation itself touched another
        // account.
        RelayHub::Clock::duration joinAfter;
        bool joins;
    };
    // For example, the second case revokes account "acct" with an empty hash, which matches every
    // token of that account, so the peer holding "hash-a" is refused; the fourth revokes "hash-a"
    // under "other", which does not match "acct", so the join succeeds.
    const Case cases[] = {
        {"its token revoked", "acct", "hash-a", false, 1s, false},
        {"every token of its account revoked", "acct", "", false, 1s, false},
        {"another token of its account revoked", "acct", "hash-b", false, 1s, true},
        {"the same token of another account revoked", "other", "hash-a", false, 1s, true},
        {"revoked before its token was checked", "acct", "hash-a", true, 1s, true},
        {"revocations since its mark forgotten", "other", "", false,
         RelayHub::revocationMemory + 1s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelayHub hub;
        std::uint64_t mark = 0;
        // The order of mark and revocation decides the case: a revocation taken before the mark
        // counts as seen by the token check, and only revocations after the mark can refuse the
        // join.
        if (c.revokedBeforeMark) {
            hub.disconnect(c.revokedAccount, c.revokedHash, start);
            mark = hub.revocationMark();
        } else {
            mark = hub.revocationMark();
            hub.disconnect(c.revokedAccount, c.revokedHash, start);
        }
        auto peer = std::make_shared<CountingPeer>("hash-a");
        EXPECT_EQ(hub.join("acct", peer, mark, start + c.joinAfter), c.joins);
        // A refused join must leave nothing registered in the hub.
        EXPECT_EQ(hub.connectionCount(), c.joins ? 1U : 0U);
    }

    // Joined, a later revocation closes it, and a fresh connection with a newer mark joins.
    RelayHub hub;
    auto peer = std::make_shared<CountingPeer>("hash-a");
    ASSERT_TRUE(hub.join("acct", peer, hub.revocationMark(), start));
    // One local delivery gives the joined peer exactly one frame before the revocation below
    // closes it.
    hub.deliverLocal("acct", std::make_shared<const std::string>("{}"));
    hub.disconnect("acct", "hash-a", start + 1s);
    EXPECT_EQ(peer->frames, 1);
    EXPECT_EQ(peer->disconnects, 1);
    // After leave removes the closed peer, a new connection with a mark taken after the revocation
    // joins, here at twice the memory span.
    hub.leave("acct", peer.get());
    EXPECT_TRUE(hub.join("acct", std::make_shared<CountingPeer>("hash-c"), hub.revocationMark(),
                         start + RelayHub::revocationMemory * 2));
}

TEST(Versions, CompareNumericallyPartByPart)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Missing parts count as zero ("1.2" equals "1.2.0"), parts compare as numbers ("1.10.0" is
    // above "1.9.9"), and a leading "v" is accepted.
    const Case cases[] = {
        {"1.10.0", "1.9.9", 1}, {"1.2", "1.2.0", 0}, {"v2.0.0", "1.99.99", 1},
        {"0.0.1", "0.1", -1},   {"10", "9.9", 1},    {"1.0.0", "1.0.0.1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareVersions(*parseVersion(c.a), *parseVersion(c.b)), c.order);
    }
    // Each of these must make parseVersion return an empty result: empty parts, a suffix after a
    // part, non-digits, nine parts, and a ten-digit part.
    for (const char* bad :
         {"", "1.", ".1", "1..2", "1.2-beta", "x", "1.2.3.4.5.6.7.8.9", "1234567890"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseVersion(bad));
    }
}

TEST(RateLimiter, AllowsABurstThenRefillsOverTime)
{
    // A burst of three, then one token per 1000 time units: after three calls at 0, nothing has
    // come back by 999, and exactly one token is back at 1000, which is used at once.
    RateLimiter limiter(3, 1000);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(limiter.allow("a", 0));
    }
    EXPECT_FALSE(limiter.allow("a", 0));
    EXPECT_TRUE(limiter.allow("b", 0)); // keys are separate
    EXPECT_FALSE(limiter.allow("a", 999));
    EXPECT_TRUE(limiter.allow("a", 1000));
    EXPECT_FALSE(limiter.allow("a", 1000));
    // A long pause refills to the burst, never beyond.
    for (int i = 0; i < 3; ++i) {
        // At 1000000 about a thousand tokens would have accrued, but only three calls pass.
        EXPECT_TRUE(limiter.allow("a", 1000000));
    }
    EXPECT_FALSE(limiter.allow("a", 1000000));
}

TEST(RateLimiter, GroupsAnIpv6ClientByItsSlash64)
{
    // Addresses that differ only below the first 64 bits share one key, and an IPv4-mapped IPv6
    // address gives the same key as its plain IPv4 form, so both draw on one bucket.
    EXPECT_EQ(addressKey("2001:db8:1:2:aaaa::1"), addressKey("2001:db8:1:2:bbbb::9"));
    EXPECT_NE(addressKey("2001:db8:1:2::1"), addressKey("2001:db8:1:3::1"));
    EXPECT_EQ(addressKey("::ffff:10.0.0.7"), "10.0.0.7");
    EXPECT_EQ(addressKey("127.0.0.1"), "127.0.0.1");
}

TEST(ServerOptions, ReadsTheCommandLine)
{
    // Only HOME is set, so the default data folder is built from it: "/home/u" plus
    // "/.local/share/app.tellwave.desktop/server".
    const auto env = [](const char* name) {
        return std::string(name) == "HOME" ? std::string("/home/u") : std::string();
    };
    auto options = parseServerOptions({}, env);
    ASSERT_TRUE(options);
    EXPECT_EQ(options.value().host, "127.0.0.1");
    EXPECT_EQ(options.value().port, 8787);
    EXPECT_EQ(options.value().dataDir, "/home/u/.local/share/app.tellwave.desktop/server");
    EXPECT_EQ(options.value().argon2MemKiB, 64u * 1024);

    // Both "--opt value" and "--opt=value" forms are accepted, and a bracketed IPv6 listen address
    // loses its brackets; choosing a database leaves dataDir empty.
    options =
        parseServerOptions({"--listen", "[::1]:9000", "--database=postgresql://x/y", "--mail-dir",
                            "/tmp/m", "--tls-cert", "c.pem", "--tls-key", "k.pem"},
                           env);
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options.value().host, "::1");
    EXPECT_EQ(options.value().port, 9000);
    EXPECT_EQ(options.value().databaseUrl, "postgresql://x/y");
    EXPECT_EQ(options.value().dataDir, "");

    // Refused in turn: a listen address with no port, a port above 65535, both a data folder and a
    // database, both a mail folder and SMTP, a certificate without a key, an unknown option, an
    // option with no value, and zero argon2 operations.
    const std::vector<std::vector<std::string>> refused = {
        {"--listen", "nowhere"},
        {"--listen", "h:99999"},
        {"--data", "a", "--database", "b"},
        {"--mail-dir", "a", "--smtp", "b"},
        {"--tls-cert", "c.pem"},
        {"--bogus", "1"},
        {"--data"},
        {"--argon2-ops", "0"},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args.front());
        EXPECT_FALSE(parseServerOptions(args, env));
    }
}

TEST(RequestTarget, DecodesPathAndQuery)
{
    std::string path;
    std::map<std::string, std::string> query;
    // "%2B" decodes to '+', a bare '+' to a space, the empty pair between "&&" is skipped, and a
    // key without '=' maps to an empty value.
    ASSERT_TRUE(parseTarget("/api/link?token=a%2Bb&device=desk+1&&x", path, query));
    EXPECT_EQ(path, "/api/link");
    EXPECT_EQ(query["token"], "a+b");
    EXPECT_EQ(query["device"], "desk 1");
    EXPECT_EQ(query["x"], "");
    // A percent escape that is cut short or not hex fails the whole parse, whether it is in the
    // path or in the query.
    for (const char* bad : {"/a%", "/a%4", "/a%g0", "/a?b=%"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseTarget(bad, path, query));
    }
}

TEST(MailMessage, KeepsHeadersOnTheirLines)
{
    // The recipient carries a CR LF and an injected header; each of the two characters becomes a
    // space, which keeps "Bcc" inside the To line. A time of 0 gives the epoch date, and bare
    // newlines in the body become CR LF.
    const std::string text = formatMessage(
        "Tellwave <a@b>", {"x@y\r\nBcc: evil@z", "Hi\nthere", "Line\nnext"}, "id@host", 0);
    EXPECT_NE(text.find("To: x@y  Bcc: evil@z\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
    EXPECT_NE(text.find("Date: Thu, 01 Jan 1970 00:00:00 +0000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\nLine\r\nnext"), std::string::npos);
}

} // namespace
} // namespace tellwave::server
