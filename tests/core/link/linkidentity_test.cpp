/*
 * Tests how the link identifies both sides of a pairing. detectDevice maps a user agent, an
 * optional screen size and an iPad flag to a kind, model and names. Stored desk and device
 * identities are read leniently, so they survive odd field types. The trust list of paired devices
 * is a JSON array that is added to, touched and trimmed by functions that return nullopt when
 * nothing changes. The relay rules build the WebSocket address and the reconnect delay.
 */
#include "link/linkidentity.h"
#include "link/relayrules.h"
#include "link/trustlists.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tellwave {
namespace {

using nlohmann::json;

constexpr const char* kIPhone =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Mobile";
constexpr const char* kAndroidPhone = "Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile Safari";
constexpr const char* kAndroidTablet = "Mozilla/5.0 (Linux; Android 14; SM-X710) Safari";
// The agent an iPad sends when it asks for desktop pages; only the iPad flag passed alongside
// tells it apart from a Mac.
constexpr const char* kIPadDesktopMode = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)";
constexpr const char* kWindowsBrowser = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome";
// The trailing Tellwave token marks the desktop program rather than a browser, so the screen size
// decides its kind.
constexpr const char* kLinuxProgram = "Mozilla/5.0 (X11; Linux) Tellwave/1.0.0";
constexpr const char* kMacProgram = "Mozilla/5.0 (Macintosh; Intel Mac OS X) Tellwave/1.0.0";

TEST(DetectDeviceTest, FollowsTheTableFirstMatchFirst)
{
    struct Case {
        const char* agent;
        std::optional<ScreenSize> screen;
        bool iPad;
        DeviceDetection expected;
    };
    // Every browser case gets the same tablet-sized screen, so differences in kind between them
    // come from the agent and the iPad flag.
    const ScreenSize tabletScreen{1024, 768};
    // The order of rows follows the detection table. The 1920 by 1080 and 1080 by 599 rows use the
    // same Linux program agent, so only the screen turns the result from tablet into phone.
    const Case cases[] = {
        {kIPhone, tabletScreen, false, {"phone", "iPhone", "iPhone", "Desktop"}},
        {kAndroidPhone, tabletScreen, false, {"phone", "Android", "Android phone", "Linux PC"}},
        {kAndroidTablet, tabletScreen, false, {"tablet", "Android", "Android tablet", "Linux PC"}},
        // An iPad asking for desktop pages says "Macintosh", but is never a Mac.
        {kIPadDesktopMode, tabletScreen, true, {"tablet", "iPad", "Studio iPad", "Desktop"}},
        {kWindowsBrowser,
         tabletScreen,
         false,
         {"tablet", "Windows browser", "Studio tablet", "Windows PC"}},
        {"Mozilla/5.0 (Macintosh) Safari",
         tabletScreen,
         false,
         {"tablet", "Mac browser", "Studio tablet", "Mac"}},
        {"Unknown", std::nullopt, false, {"tablet", "Browser", "Studio tablet", "Desktop"}},
        // The desktop program is the computer itself; its prompter window on a phone-sized
        // screen is a phone.
        {kLinuxProgram,
         ScreenSize{1920, 1080},
         false,
         {"tablet", "Linux PC", "Studio tablet", "Linux PC"}},
        {kLinuxProgram, ScreenSize{1080, 599}, false, {"phone", "Linux PC", "Phone", "Linux PC"}},
        {kMacProgram, ScreenSize{1440, 900}, false, {"tablet", "Mac", "Studio tablet", "Mac"}},
    };
    for (const Case& c : cases) {
        const DeviceDetection got = detectDevice(c.agent, c.screen, c.iPad);
        SCOPED_TRACE(c.agent);
        // Each field is compared on its own, so a failure names the field that differs.
        EXPECT_EQ(got.kind, c.expected.kind);
        EXPECT_EQ(got.model, c.expected.model);
        EXPECT_EQ(got.deviceName, c.expected.deviceName);
        EXPECT_EQ(got.deskName, c.expected.deskName);
    }
}

TEST(LinkIdentityTest, StoredIdentitiesAreReadLenientlyAndKeepTheirId)
{
    EXPECT_EQ(readDeskIdentity(json{{"id", "d1"}, {"name", "Studio Mac"}}, "Linux PC"),
              (DeskIdentity{"d1", "Studio Mac"}));
    // A name that is not text falls back to the supplied default name instead of rejecting the
    // record.
    EXPECT_EQ(readDeskIdentity(json{{"id", "d1"}, {"name", 7}}, "Linux PC"),
              (DeskIdentity{"d1", "Linux PC"}));
    // Each of these fails both readers: a null, a bare string, an object without an id, an empty
    // id, or an id that is not text.
    for (const json& unusable : {json(nullptr), json("d1"), json::object(), json{{"id", ""}},
                                 json{{"id", 5}, {"name", "x"}}}) {
        EXPECT_FALSE(readDeskIdentity(unusable, "Linux PC")) << unusable.dump();
        // An empty detection is enough here, because the record is rejected before detection
        // matters.
        EXPECT_FALSE(readDeviceIdentity(unusable, {}, "1.0.0")) << unusable.dump();
    }

    // Kind is detected afresh on every read; the version is the program's, not the stored one.
    const DeviceDetection nowPhone{"phone", "Linux PC", "Phone", "Linux PC"};
    // The stored kind and appVersion are ignored on read, and the unknown extra field is dropped.
    // The stored model "iPad" is kept even though detection now reports "Linux PC".
    const json stored{{"id", "t1"},      {"name", "Kitchen tablet"}, {"kind", "tablet"},
                      {"model", "iPad"}, {"appVersion", "0.9.0"},    {"extra", true}};
    EXPECT_EQ(readDeviceIdentity(stored, nowPhone, "1.0.0"),
              (DeviceIdentity{"t1", "Kitchen tablet", "phone", "iPad", "1.0.0"}));

    const DeviceIdentity made = newDeviceIdentity("t2", nowPhone, "1.0.0");
    // Converting to JSON and reading back with the same detection and version must give an equal
    // identity.
    EXPECT_EQ(readDeviceIdentity(deviceIdentityToJson(made), nowPhone, "1.0.0"), made);
}

TEST(TrustListsTest, DeviceRecordsAreAddedFirstTouchedAtMostEvery30sAndRemoved)
{
    const json identity{{"id", "t1"},
                        {"name", "Tab"},
                        {"kind", "tablet"},
                        {"model", "iPad"},
                        {"appVersion", "1.0.0"}};
    // Garbage entries are skipped by readers, and a stale copy of the same device goes.
    const json stored = json::array({json{{"id", "t0"}, {"lastSeen", 5}, {"note", "kept"}}, 42,
                                     json{{"id", "t1"}, {"name", "Old"}}});
    // The new t1 entry goes to the front, and the stale t1 entry named "Old" is gone. The
    // unrelated t0 entry stays after it, together with its extra note field.
    const json added = *addOrRefreshDevice(stored, identity, 1000);
    EXPECT_EQ(pairedDeviceIds(added), (std::vector<std::string>{"t1", "t0"}));
    EXPECT_EQ(added[0]["name"], "Tab");
    // A first add sets both pairedAt and lastSeen to the given time.
    EXPECT_EQ(added[0]["pairedAt"], 1000);
    EXPECT_EQ(added[0]["lastSeen"], 1000);
    EXPECT_EQ(added[1]["note"], "kept");
    // An identity without an id changes nothing, so the result is nullopt.
    EXPECT_FALSE(addOrRefreshDevice(stored, json{{"name", "no id"}}, 1000));
    // A stored value that is not an array is treated as an empty list.
    EXPECT_EQ(pairedDeviceIds(*addOrRefreshDevice("not a list", identity, 1)),
              (std::vector<std::string>{"t1"}));

    // A touch exactly kDeviceTouchInterval after lastSeen 1000 gives nullopt, meaning no write.
    // One millisecond more updates lastSeen, so the gap must be strictly greater than the
    // interval.
    EXPECT_FALSE(touchDevice(added, "t1", 1000 + kDeviceTouchInterval));
    const json touched = *touchDevice(added, "t1", 1001 + kDeviceTouchInterval);
    EXPECT_EQ(touched[0]["lastSeen"], 1001 + kDeviceTouchInterval);
    EXPECT_FALSE(touchDevice(added, "nobody", 99999999));
    // A lastSeen that is not a number always counts as due, even at time 1.
    EXPECT_TRUE(touchDevice(json::array({json{{"id", "t1"}, {"lastSeen", "soon"}}}), "t1", 1));

    EXPECT_TRUE(isPairedDevice(added, "t0"));
    EXPECT_EQ(pairedDeviceIds(*removeDevice(added, "t0")), (std::vector<std::string>{"t1"}));
    // Removing an unknown id gives nullopt rather than an unchanged copy.
    EXPECT_FALSE(removeDevice(added, "t9"));
    // An empty id is never treated as paired.
    EXPECT_FALSE(isPairedDevice(added, ""));
}

TEST(TrustListsTest, PairingRecordNeedsADeskId)
{
    EXPECT_EQ(readPairing(pairingToJson({"d1", "Linux PC", 12})),
              (PairingRecord{"d1", "Linux PC", 12}));
    // A lastSync that is not a number reads as 0, and a missing deskName reads as empty; only
    // deskId is required.
    EXPECT_EQ(readPairing(json{{"deskId", "d1"}, {"lastSync", "x"}}), (PairingRecord{"d1", "", 0}));
    for (const json& none :
         {json(nullptr), json::array(), json{{"deskId", ""}}, json{{"deskName", "Mac"}}}) {
        // A null, an array, an empty deskId and a missing deskId are all rejected.
        EXPECT_FALSE(readPairing(none)) << none.dump();
    }
}

TEST(RelayRulesTest, AddressFollowsTheOriginsSecurityAndEncodesTheQuery)
{
    // https becomes wss, and the token is percent-encoded: the space becomes %20 and the slash
    // becomes %2F.
    EXPECT_EQ(relayAddress("https://api.tellwave.app", "a b/c", "d1"),
              "wss://api.tellwave.app/api/link?token=a%20b%2Fc&device=d1");
    // http becomes ws, the trailing slash on the origin is not doubled, and the & in the device id
    // becomes %26.
    EXPECT_EQ(relayAddress("http://127.0.0.1:8787/", "t", "x&y"),
              "ws://127.0.0.1:8787/api/link?token=t&device=x%26y");
    // An unsupported scheme or an origin with no host gives an empty string, not an address.
    EXPECT_EQ(relayAddress("ftp://host", "t", "d"), "");
    EXPECT_EQ(relayAddress("https://", "t", "d"), "");
}

TEST(RelayRulesTest, DelaysGrowToTenSecondsAndStay)
{
    // Expected delay in milliseconds for failure counts 0 to 5; it rises to 10000 by the fourth
    // failure and stays there.
    const std::int64_t expected[] = {1000, 2000, 5000, 10000, 10000, 10000};
    for (int failures = 0; failures < 6; ++failures) {
        EXPECT_EQ(relayReconnectDelay(failures), expected[failures]) << failures;
    }
    // A very large failure count still gives the 10000 cap.
    EXPECT_EQ(relayReconnectDelay(1 << 30), 10000);
}

} // namespace
} // namespace tellwave
