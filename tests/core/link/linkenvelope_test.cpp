/*
 * Tests the link's message table and envelope reader. Each entry in kLinkMessages must have a
 * distinct wire name that maps back to its own type, and pairing messages must be sent raw.
 * readEnvelope must accept only JSON objects whose type and from are non-empty text and whose
 * optional mid and to are text. newMessageId must write a random part and then a time part in
 * lower-case base 36.
 */
#include "link/linkenvelope.h"
#include "link/linkmessages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tellwave {
namespace {

using nlohmann::json;

TEST(LinkMessages, EveryTypeHasOneWireNameAndPairingGoesOutEvenWhileMuted)
{
    std::set<std::string_view> names;
    for (const LinkMessageInfo& info : kLinkMessages) {
        SCOPED_TRACE(std::string(info.name));
        // insert().second is false when the name is already in the set, so a repeated name fails
        // here and SCOPED_TRACE names the entry.
        EXPECT_TRUE(names.insert(info.name).second) << "names are unique";
        EXPECT_EQ(linkMessageType(info.name), info.type);
        // A pairing message must survive the mute on both sides.
        if (isPairingType(info.name)) {
            // The raw mode is required for every entry that isPairingType accepts, wherever it
            // sits in the table.
            EXPECT_EQ(info.mode, LinkSendMode::sendRaw);
        }
    }
    // unpair is checked on its own, so its raw mode is required whether or not isPairingType
    // counts it.
    EXPECT_EQ(linkMessageInfo(LinkMessageType::unpair).mode, LinkSendMode::sendRaw);
    // Lookup uses the exact text, so a name missing from the table and a name with different case
    // both give nullopt.
    EXPECT_EQ(linkMessageType("pair"), std::nullopt);
    EXPECT_EQ(linkMessageType("Ping"), std::nullopt);
}

TEST(LinkEnvelope, ReadsOnlyMessagesTheLinkCanRoute)
{
    struct Case {
        std::string name;
        json message;
        bool routable;
    };
    // A mid of 64 characters passes and 65 fails, which pins the length limit. In every other
    // failing row a field is missing, empty or of the wrong JSON kind, and a to of null counts as
    // the wrong kind.
    const Case cases[] = {
        {"type and from", {{"type", "ping"}, {"from", "a"}}, true},
        {"with mid and to", {{"type", "cmd"}, {"from", "a"}, {"mid", "x"}, {"to", "b"}}, true},
        {"a mid of 64", {{"type", "cmd"}, {"from", "a"}, {"mid", std::string(64, 'x')}}, true},
        {"a mid of 65", {{"type", "cmd"}, {"from", "a"}, {"mid", std::string(65, 'x')}}, false},
        {"no type", {{"from", "a"}}, false},
        {"an empty type", {{"type", ""}, {"from", "a"}}, false},
        {"a type that is not text", {{"type", 3}, {"from", "a"}}, false},
        {"no from", {{"type", "ping"}}, false},
        {"an empty from", {{"type", "ping"}, {"from", ""}}, false},
        {"a from that is a list", {{"type", "ping"}, {"from", json::array({"a"})}}, false},
        {"a mid that is a number", {{"type", "ping"}, {"from", "a"}, {"mid", 7}}, false},
        {"a to that is null", {{"type", "ping"}, {"from", "a"}, {"to", nullptr}}, false},
        {"an empty object", json::object(), false},
        {"a list", json::array({1, 2}), false},
        {"a text", "ping", false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only acceptance is compared here; field contents are checked below on one message.
        EXPECT_EQ(readEnvelope(c.message).has_value(), c.routable);
    }
    const json addressed = {{"type", "cmd"}, {"from", "a"}, {"to", "b"}};
    const auto envelope = readEnvelope(addressed); // views into `addressed`
    // ASSERT stops the test before the empty optional would be dereferenced.
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->to, "b");
    // A missing mid reads as nullopt, not as an empty string.
    EXPECT_EQ(envelope->mid, std::nullopt);
}

TEST(LinkEnvelope, MessageIdsAreRandomThenTimeInLowerCaseBase36)
{
    // Zero in both parts still writes one digit each, so the id is never empty.
    EXPECT_EQ(newMessageId(0, 0), "00");
    // The random value 35 becomes "z" and the time 36 becomes "10", joined in that order.
    EXPECT_EQ(newMessageId(35, 36), "z10");
    EXPECT_EQ(newMessageId(UINT64_MAX, 1700000000000), "3w5e11264sgsfloyw3v28");
    // The extreme inputs, including a negative time, must still give an id no longer than
    // kMaxMidLength.
    EXPECT_LE(newMessageId(UINT64_MAX, INT64_MIN).size(), kMaxMidLength);
}

} // namespace
} // namespace tellwave
