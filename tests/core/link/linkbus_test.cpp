/*
 * Drives LinkBus in virtual time, with fakes for both of its roads: FakeChannel stands for the
 * local broadcast channel and FakeRelay for the remote transport. Rig builds one bus and records
 * every hook it calls. It moves the clock only through before and through, which fire the bus's
 * 500 ms ticks in order. A Stretch lists happenings and the peer record expected after chosen
 * ticks, and play replays each on a fresh Rig. The other tests feed single messages, raw text or
 * sends, and check what was handled, posted, published or remembered.
 */
#include "link/linkbus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tellwave {
namespace {

using nlohmann::json;

// Records every message posted to the local channel, stamped with the virtual time of the post.
class FakeChannel : public IBroadcastChannel {
public:
    struct Post {
        std::int64_t at;
        json message;
    };

    // Holds a reference to the rig's clock, so each post takes the time current when it happens.
    // The clock must outlive the channel.
    explicit FakeChannel(const std::int64_t& now)
        : m_now(now)
    {}
    void post(const json& message) override { posted.push_back({m_now, message}); }

    [[nodiscard]] std::vector<std::int64_t> timesOf(std::string_view type) const
    {
        std::vector<std::int64_t> times;
        for (const Post& post : posted) {
            if (post.message.value("type", "") == type) {
                times.push_back(post.at);
            }
        }
        return times;
    }

    std::vector<Post> posted;

private:
    const std::int64_t& m_now;
};

// Records what the bus sends over the relay and keeps the handler the bus registers, so a test can
// deliver text as if it arrived remotely.
class FakeRelay : public IRemoteTransport {
public:
    void send(const std::string& text) override { sent.push_back(text); }
    void setHandler(TextHandler fn) override { handler = std::move(fn); }
    void deliver(std::string_view text, std::int64_t now) const
    {
        // Delivers only once a handler is set, and passes the given time through as the arrival
        // time.
        if (handler) {
            handler(text, now);
        }
    }

    std::vector<std::string> sent;
    TextHandler handler;
};

// One onConnect call: when it came, for which peer, and whether it was a reconnection rather than
// a first contact.
struct Connect {
    std::int64_t at;
    std::string id;
    bool reconnect;
    bool operator==(const Connect&) const = default;
};

// A bus in virtual time with every hook recorded. Time starts at 0.
struct Rig {
    explicit Rig(LinkRole role = LinkRole::desk, std::string selfId = "desk-1",
                 std::vector<std::string> allowedIds = {"tab-1"}, json device = nullptr)
        : allowed(std::move(allowedIds))
    {
        relay = std::make_unique<FakeRelay>();
        // The bus asks the allowed-ids hook whenever it needs the answer, so a test can change
        // allowed between steps and the bus sees the change. The random source counts up from 1,
        // which keeps the bus's values repeatable.
        bus = std::make_unique<LinkBus>(
            LinkIdentity{role, std::move(selfId), role == LinkRole::desk ? "Linux PC" : "iPad",
                         std::move(device)},
            [this](std::string_view id) {
                ++allowedAsked;
                return std::find(allowed.begin(), allowed.end(), id) != allowed.end();
            },
            LinkBusPorts{&channel, [this] { return ++random; }}, now);
        // The relay is added after construction, so the ping the bus posts on creation reaches the
        // channel only.
        bus->addRemote(*relay);
        bus->on([this](const json& message) { handled.push_back(message); });
        bus->onConnect([this](const std::string& id, bool reconnect) {
            connects.push_back({now, id, reconnect});
        });
        // With adoptStrangers set, the hook adds the offered id to allowed before it returns, so
        // the same ping can then make that id a peer.
        bus->onRemotePeer([this](const RemotePeer& peer) {
            strangers.push_back(peer);
            if (adoptStrangers) {
                allowed.push_back(peer.id);
            }
        });
        bus->subscribe([this] { publishes.push_back(now); });
    }

    // Ticks every 500 ms up to `t`; `through` includes a tick at `t` itself.
    void before(std::int64_t t) { ticksUpTo(t - 1), now = t; }
    // before(t) runs every tick earlier than t and then sets the clock to t, so anything done at a
    // tick time happens ahead of that tick. through(t) also runs the tick at t.
    void through(std::int64_t t) { ticksUpTo(t), now = t; }

    // A message from another bus, with a new mid unless it has one.
    json from(const std::string& sender, const std::string& type, json fields = json::object())
    {
        // Each message from the rig gets a new mid from a shared counter. Passing one in lets a
        // test repeat an id.
        fields["type"] = type;
        fields["from"] = sender;
        if (!fields.contains("mid")) {
            fields["mid"] = "m" + std::to_string(++mids);
        }
        return fields;
    }
    json pingFrom(const std::string& sender, const std::string& role = "tab",
                  const std::string& name = "Studio tablet")
    {
        return from(sender, "ping", {{"role", role}, {"name", name}});
    }
    // hear hands an already parsed message straight to receive at the current time. hearRemote
    // sends its text through the relay's handler, the way remote traffic arrives.
    void hear(const json& message) { bus->receive(message, false, now); }
    void hearRemote(const json& message) { relay->deliver(message.dump(), now); }

    [[nodiscard]] const PeerRecord* peer(const std::string& id = "tab-1") const
    {
        return bus->peer(id);
    }

    // now is declared before channel, which refers to it, so it is initialised first.
    std::int64_t now = 0;
    std::vector<std::string> allowed;
    int allowedAsked = 0;
    bool adoptStrangers = false;
    FakeChannel channel{now};
    // Declared before bus, so the bus is destroyed first and never outlives the relay it
    // registered with.
    std::unique_ptr<FakeRelay> relay;
    std::uint64_t random = 0;
    std::uint64_t mids = 0;
    std::vector<json> handled;
    std::vector<Connect> connects;
    std::vector<RemotePeer> strangers;
    std::vector<std::int64_t> publishes;
    std::unique_ptr<LinkBus> bus;

private:
    void ticksUpTo(std::int64_t t)
    {
        // Steps from the last tick by tickInterval and never repeats a tick, so a target earlier
        // than the last tick fires nothing.
        for (std::int64_t next = lastTick + LinkBus::tickInterval; next <= t;
             next += LinkBus::tickInterval) {
            now = next;
            bus->tick(next);
            lastTick = next;
        }
    }
    std::int64_t lastTick = 0;
};

// What a peer record should say after the tick at `at`; no peer means no record.
struct PeerCheck {
    // The defaults describe a connected peer with no attempt, no down time and no BackInSync. An
    // empty state means no record is expected.
    std::int64_t at;
    std::optional<PeerState> state;
    std::int64_t attempt = 0;
    std::optional<std::int64_t> downSince = std::nullopt;
    std::optional<BackInSync> backInSync = std::nullopt;
};

struct Happening {
    std::int64_t at;
    std::function<void(Rig&)> act;
};

// publishes and connects are compared whole at the end, so they must list every publish and every
// connection in the stretch.
struct Stretch {
    std::string name;
    std::vector<Happening> happenings; // in time order
    std::vector<PeerCheck> checks;     // at tick times, in order
    std::vector<std::int64_t> publishes;
    std::vector<Connect> connects;
};

// Pings from tab-1 at from, from + every and so on, up to and including to.
std::vector<Happening> pings(std::int64_t from, std::int64_t to, std::int64_t every = 1000)
{
    std::vector<Happening> out;
    for (std::int64_t t = from; t <= to; t += every) {
        out.push_back({t, [](Rig& rig) { rig.hear(rig.pingFrom("tab-1")); }});
    }
    return out;
}

std::vector<Happening> with(std::vector<Happening> all, std::vector<Happening> more)
{
    all.insert(all.end(), more.begin(), more.end());
    // A stable sort keeps the earlier list first when two happenings share a time.
    std::stable_sort(all.begin(), all.end(),
                     [](const Happening& a, const Happening& b) { return a.at < b.at; });
    return all;
}

Happening act(std::int64_t at, std::function<void(Rig&)> fn)
{
    return {at, std::move(fn)};
}

void play(const Stretch& stretch)
{
    SCOPED_TRACE(stretch.name);
    Rig rig;
    std::size_t next = 0;
    // Before each check, every happening due at or before it runs, each after the ticks earlier
    // than its own time. Then the ticks up to the check run, so a ping at 1000 is heard before the
    // tick at 1000. An unexpected missing or present record ends the stretch at once.
    for (const PeerCheck& check : stretch.checks) {
        for (; next < stretch.happenings.size() && stretch.happenings[next].at <= check.at;
             ++next) {
            rig.before(stretch.happenings[next].at);
            stretch.happenings[next].act(rig);
        }
        rig.through(check.at);
        SCOPED_TRACE("at " + std::to_string(check.at));
        const PeerRecord* peer = rig.peer();
        ASSERT_EQ(peer != nullptr, check.state.has_value());
        if (peer == nullptr) {
            continue;
        }
        EXPECT_EQ(peerStateName(peer->state), peerStateName(*check.state));
        EXPECT_EQ(peer->attempt, check.attempt);
        EXPECT_EQ(peer->downSince, check.downSince);
        EXPECT_EQ(peer->backInSync, check.backInSync);
    }
    EXPECT_EQ(rig.publishes, stretch.publishes);
    EXPECT_EQ(rig.connects, stretch.connects);
}

constexpr auto connected = PeerState::connected;
constexpr auto reconnecting = PeerState::reconnecting;
constexpr auto offline = PeerState::offline;

// In the drop stretches, simulateDrop at 2500 mutes the bus, so pings from tab-1 are dropped and
// downSince stays at the ping heard at 2000. The start and the end of the mute each publish. The
// next ping reconnects the peer as a reconnection. The 9 s drop ends after three attempts; the 40
// s drop goes offline at 32500 and stays there until the mute ends at 42500.
TEST(LinkBus, PeerStatesFollowWhatIsHeardInVirtualTime)
{
    // After the ping at 1000 the peer is still connected at 4000 and reconnecting from the 4500
    // tick, with downSince 1000. Its attempt rises at 4500, 7000 and then every 3000 ms, reaching
    // 10 at 31000, and it goes offline one tick later. Each change publishes. The ping at 40200
    // reconnects it and sets BackInSync, which is cleared at the 43500 tick with another publish.
    const Stretch stretches[] = {
        {"a peer that falls silent goes offline and comes back in sync",
         with(pings(1000, 1000), pings(40200, 44200)),
         {{4000, connected},
          {4500, reconnecting, 1, 1000},
          {6500, reconnecting, 1, 1000},
          {7000, reconnecting, 2, 1000},
          {9500, reconnecting, 2, 1000},
          {10000, reconnecting, 3, 1000},
          {31000, reconnecting, 10, 1000},
          {31500, offline, 10, 1000},
          {40000, offline, 10, 1000},
          {40500, connected, 0, std::nullopt, BackInSync{39200, 40200}},
          {43000, connected, 0, std::nullopt, BackInSync{39200, 40200}},
          {43500, connected}},
         {1000, 4500, 7000, 10000, 13000, 16000, 19000, 22000, 25000, 28000, 31000, 31500, 40200,
          43500},
         {{1000, "tab-1", false}, {40200, "tab-1", true}}},

        {"Try now raises the attempt at once; the count by time only overtakes it",
         with(pings(1000, 1000), {act(5000, [](Rig& rig) { rig.bus->retryNow(rig.now); }),
                                  act(10100, [](Rig& rig) { rig.bus->retryNow(rig.now); }),
                                  act(10200, [](Rig& rig) { rig.bus->retryNow(rig.now); })}),
         {{4500, reconnecting, 1, 1000},
          {5000, reconnecting, 2, 1000},
          {7000, reconnecting, 2, 1000},
          {10000, reconnecting, 3, 1000},
          {10500, reconnecting, 5, 1000},
          {16000, reconnecting, 5, 1000},
          {19000, reconnecting, 6, 1000}},
         {1000, 4500, 5000, 10000, 10100, 10200, 19000},
         {{1000, "tab-1", false}}},

        {"a 9 s drop lets the peer drift and it heals by itself",
         with(pings(1000, 16000),
              {act(2500, [](Rig& rig) { rig.bus->simulateDrop(9000, rig.now); })}),
         {{5000, connected},
          {5500, reconnecting, 1, 2000},
          {8000, reconnecting, 2, 2000},
          {11000, reconnecting, 3, 2000},
          {11500, reconnecting, 3, 2000},
          {12000, connected, 0, std::nullopt, BackInSync{10000, 12000}},
          {15000, connected, 0, std::nullopt, BackInSync{10000, 12000}},
          {15500, connected}},
         {1000, 2500, 5500, 8000, 11000, 11500, 12000, 15500},
         {{1000, "tab-1", false}, {12000, "tab-1", true}}},

        {"a 40 s drop takes the peer offline until the mute runs out",
         with(pings(1000, 44000),
              {act(2500, [](Rig& rig) { rig.bus->simulateDrop(40000, rig.now); })}),
         {{32000, reconnecting, 10, 2000},
          {32500, offline, 10, 2000},
          {42500, offline, 10, 2000},
          {43000, connected, 0, std::nullopt, BackInSync{41000, 43000}}},
         {1000, 2500, 5500, 8000, 11000, 14000, 17000, 20000, 23000, 26000, 29000, 32000, 32500,
          42500, 43000},
         {{1000, "tab-1", false}, {43000, "tab-1", true}}},

        {"a device taken off the list loses its record within 500 ms though it keeps pinging",
         with(pings(1000, 8000), {act(5200, [](Rig& rig) { rig.allowed.clear(); })}),
         {{5000, connected}, {5500, std::nullopt}, {8000, std::nullopt}},
         {1000, 5500},
         {{1000, "tab-1", false}}},

        {"forget deletes at once; the next ping is a first contact again",
         with(pings(1000, 3000), {act(2500, [](Rig& rig) { rig.bus->forget("tab-1", rig.now); })}),
         {{2500, std::nullopt}, {3000, connected}},
         {1000, 2500, 3000},
         {{1000, "tab-1", false}, {3000, "tab-1", false}}},
    };
    // In the Try now stretch each retryNow raises the attempt by one and publishes at once: to 2
    // at 5000, then to 4 and 5 at 10100 and 10200. The count by time gives 4 and 5 at 13000 and
    // 16000, which changes nothing, and first overtakes with 6 at 19000. A peer removed from the
    // list loses its record at the 5500 tick, and its later pings do not bring it back.
    for (const Stretch& stretch : stretches) {
        play(stretch);
    }
}

TEST(LinkBus, PingsEverySecondButNeverWhileMuted)
{
    Rig rig;
    // Pings go out at 0 on construction and at each whole second. The drop at 1200 skips 2000 and
    // 3000, so pinging resumes at 4000.
    rig.before(1200);
    rig.bus->simulateDrop(2000, rig.now); // muted until 3200
    rig.through(6000);
    EXPECT_EQ(rig.channel.timesOf("ping"), (std::vector<std::int64_t>{0, 1000, 4000, 5000, 6000}));

    // With the clock set behind the last tick, tick still pings at 5500 and retryNow pings again
    // at once.
    rig.now = 5500; // the clock was set back
    rig.bus->tick(rig.now);
    rig.bus->retryNow(rig.now);
    EXPECT_EQ(rig.channel.timesOf("ping"),
              (std::vector<std::int64_t>{0, 1000, 4000, 5000, 6000, 5500, 5500}));

    // The last post is the retryNow ping. It carries the role and the display name, and the relay
    // sent the same text.
    const json& ping = rig.channel.posted.back().message;
    EXPECT_EQ(ping["role"], "desk");
    EXPECT_EQ(ping["name"], "Linux PC");
    EXPECT_FALSE(ping.contains("device")) << "the desk link carries no device identity";
    EXPECT_FALSE(ping.contains("to"));
    EXPECT_EQ(rig.relay->sent.back(), ping.dump()) << "the same message on every road";
}

TEST(LinkBus, APrompterPingCarriesItsDeviceFromTheFirstOnAndAnyRename)
{
    const json device = {{"id", "tab-1"}, {"name", "iPad"}, {"kind", "tablet"}};
    Rig rig(LinkRole::tab, "tab-1", {"desk-1"}, device);
    // A tab rig puts its device object in the ping made on construction. setSelfName changes the
    // name carried by the next ping, at the 1000 tick.
    ASSERT_EQ(rig.channel.posted.size(), 1U);
    EXPECT_EQ(rig.channel.posted[0].message["device"], device);
    EXPECT_EQ(rig.channel.posted[0].message["role"], "tab");

    rig.bus->setSelfName("Studio iPad");
    rig.through(1000);
    EXPECT_EQ(rig.channel.posted.back().message["name"], "Studio iPad");
}

TEST(LinkBus, TransmitWrapsTheCallersMessageInOneEnvelope)
{
    Rig rig;
    FakeRelay second;
    rig.bus->addRemote(second);
    rig.now = 1700000000000;
    const json state = {{"type", "cmd"}, {"to", "tab-1"}, {"cmd", {{"action", "toggle"}}}};
    rig.bus->send(state, rig.now);
    rig.bus->send(state, rig.now);
    // sendRaw of an array posts nothing, so the channel holds only the construction ping and the
    // two sends.
    rig.bus->sendRaw(json::array({1}), rig.now);

    ASSERT_EQ(rig.channel.posted.size(), 3U) << "the first ping, then two messages";
    const json& first = rig.channel.posted[1].message;
    const json& again = rig.channel.posted[2].message;
    EXPECT_EQ(first["from"], "desk-1");
    EXPECT_EQ(first["cmd"], state["cmd"]);
    EXPECT_EQ(first["to"], "tab-1");
    const std::string mid = first["mid"];
    EXPECT_TRUE(mid.ends_with("loyw3v28")) << mid << ": the time in base 36 ends it";
    EXPECT_NE(mid, again["mid"]) << "a new mid for every transmission";
    // The first relay's first entry is the first send, because the construction ping came before
    // addRemote. The relay added later still received both sends.
    EXPECT_EQ(rig.relay->sent[0], first.dump());
    EXPECT_EQ(second.sent, (std::vector<std::string>{first.dump(), again.dump()}));
}

TEST(LinkBus, MutedBusDropsSendButNotSendRaw)
{
    struct Case {
        std::string type;
        bool raw;
        bool goesOut;
    };
    // While muted, send drops every type, pair-offer included. sendRaw still sends the pairing and
    // unpair messages tried here, on both roads.
    const Case cases[] = {
        {"rename", false, false},   {"state", false, false},      {"pair-offer", false, false},
        {"pair-offer", true, true}, {"pair-request", true, true}, {"unpair", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + (c.raw ? " with sendRaw" : " with send"));
        Rig rig;
        rig.bus->simulateDrop(9000, rig.now);
        const json message = {{"type", c.type}, {"to", "tab-1"}};
        if (c.raw) {
            rig.bus->sendRaw(message, rig.now);
        } else {
            rig.bus->send(message, rig.now);
        }
        EXPECT_EQ(rig.channel.timesOf(c.type).size(), c.goesOut ? 1U : 0U);
        EXPECT_EQ(rig.relay->sent.size(), c.goesOut ? 1U : 0U);
    }
}

TEST(LinkBus, ReceivingSortsMessagesBeforeTheHandlers)
{
    struct Case {
        std::string name;
        LinkRole role;
        std::function<json(Rig&)> message;
        // Omitted flags default to false: heard locally, not muted, not handled, and no record
        // afterwards.
        bool remote = false;
        bool muted = false;
        bool handled = false;
        bool peerHeard = false; // a record for the sender exists afterwards
    };
    // A message addressed to another bus, or the bus's own message echoed back, reaches no handler
    // and makes no record. A sender not on the list is handled but never recorded, and so is
    // pair-confirm from an allowed peer. While muted only pair-request and pair-offer get through.
    // A ping is never handled: it only records an allowed peer of the other role.
    const Case cases[] = {
        {"a message to this bus from an allowed peer", LinkRole::desk,
         [](Rig& r) {
             return r.from("tab-1", "state", {{"to", "desk-1"}});
         },
         false, false, true, true},
        {"one to everyone", LinkRole::desk, [](Rig& r) { return r.from("tab-1", "crew"); }, true,
         false, true, true},
        {"one addressed to another bus, from an allowed peer", LinkRole::desk,
         [](Rig& r) {
             return r.from("tab-1", "state", {{"to", "desk-2"}});
         }},
        {"its own message back from the relay", LinkRole::desk,
         [](Rig& r) {
             return r.from("desk-1", "state", {{"to", "desk-1"}});
         },
         true},
        {"one from a sender not allowed reaches the handlers only", LinkRole::desk,
         [](Rig& r) {
             return r.from("tab-9", "pair-request", {{"code", "004512"}});
         },
         false, false, true},
        {"a pairing message doesn't count as hearing a peer", LinkRole::desk,
         [](Rig& r) {
             return r.from("tab-1", "pair-confirm", {{"to", "desk-1"}});
         },
         false, false, true},
        {"pair-request reaches a muted desk", LinkRole::desk,
         [](Rig& r) { return r.from("tab-9", "pair-request"); }, true, true, true},
        {"pair-offer reaches a muted device", LinkRole::tab,
         [](Rig& r) {
             return r.from("desk-9", "pair-offer", {{"to", "tab-1"}});
         },
         true, true, true},
        {"rename is lost on a muted device", LinkRole::tab,
         [](Rig& r) {
             return r.from("desk-1", "rename", {{"to", "tab-1"}});
         },
         false, true},
        {"unpair is not a pairing type, so a muted bus drops it", LinkRole::desk,
         [](Rig& r) {
             return r.from("tab-1", "unpair", {{"to", "desk-1"}});
         },
         false, true},
        {"a ping marks an allowed peer and never reaches the handlers", LinkRole::desk,
         [](Rig& r) { return r.pingFrom("tab-1"); }, false, false, false, true},
        {"a ping from the same role makes no peer", LinkRole::desk,
         [](Rig& r) { return r.pingFrom("tab-1", "desk"); }},
        {"a ping from a stranger on this machine is ignored", LinkRole::desk,
         [](Rig& r) { return r.pingFrom("tab-9"); }},
        {"a ping is dropped while muted", LinkRole::desk,
         [](Rig& r) { return r.pingFrom("tab-1"); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.role, c.role == LinkRole::desk ? "desk-1" : "tab-1",
                {c.role == LinkRole::desk ? "tab-1" : "desk-1"});
        if (c.muted) {
            rig.bus->simulateDrop(9000, rig.now);
        }
        const json message = c.message(rig);
        if (c.remote) {
            rig.hearRemote(message);
        } else {
            rig.hear(message);
        }
        EXPECT_EQ(rig.handled.size(), c.handled ? 1U : 0U);
        if (c.handled && !rig.handled.empty()) {
            EXPECT_EQ(rig.handled[0], message);
        }
        EXPECT_EQ(rig.bus->peer(message["from"].get<std::string>()) != nullptr, c.peerHeard);
        // No case is a remote ping from an unknown id, so no stranger is offered.
        EXPECT_TRUE(rig.strangers.empty());
    }
}

TEST(LinkBus, APingNamesThePeerButOtherMessagesDoNot)
{
    Rig rig;
    // A non-ping message creates the record with no name. Only a ping sets the name, and a later
    // message moves lastSeen but keeps the name.
    rig.hear(rig.from("tab-1", "state", {{"to", "desk-1"}}));
    ASSERT_NE(rig.peer(), nullptr);
    EXPECT_EQ(rig.peer()->name, "") << "first heard through another message";
    rig.hear(rig.pingFrom("tab-1", "tab", "Studio iPad"));
    EXPECT_EQ(rig.peer()->name, "Studio iPad");
    rig.now = 700;
    rig.hear(rig.from("tab-1", "crew"));
    EXPECT_EQ(rig.peer()->name, "Studio iPad");
    EXPECT_EQ(rig.peer()->lastSeen, 700);
    EXPECT_EQ(rig.publishes, std::vector<std::int64_t>{0}) << "refreshes don't publish";
}

TEST(LinkBus, AMessageHeardOnBothRoadsIsHandledOnce)
{
    Rig rig;
    const json state = rig.from("tab-1", "state", {{"to", "desk-1"}});
    rig.hear(state);
    rig.hearRemote(state);
    EXPECT_EQ(rig.handled.size(), 1U);

    // Without a mid there is nothing to recognise it by.
    json bare = rig.from("tab-1", "state");
    bare.erase("mid");
    rig.hear(bare);
    rig.hearRemote(bare);
    // Both bare copies are handled, which takes the count from 1 to 3.
    EXPECT_EQ(rig.handled.size(), 3U);

    // Dropped while muted still counts as seen, so a copy arriving later is dropped too.
    rig.bus->simulateDrop(1000, rig.now);
    const json rename = rig.from("tab-1", "crew");
    // The local copy arrives during the drop that started at 0. The relay copy arrives at 1000,
    // when the drop's 1000 ms have run.
    rig.hear(rename);
    rig.now = 1000;
    rig.hearRemote(rename);
    EXPECT_EQ(rig.handled.size(), 3U);
}

TEST(LinkBus, MalformedOrNonJsonInputChangesNothing)
{
    // A hundred nested arrays serve as input nested too deeply to accept.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    struct Case {
        std::string name;
        std::string text;
    };
    const Case cases[] = {
        {"not JSON", "ping"},
        {"half an object", R"({"type":"ping","from":"tab-1")"},
        {"empty", ""},
        {"bytes", "\xff\xfe\x00"},
        {"too deep", deep},
        {"a list", R"([{"type":"ping","from":"tab-1","role":"tab","mid":"x"}])"},
        {"an empty object", "{}"},
        {"no sender", R"({"type":"state","mid":"x"})"},
        {"no type", R"({"from":"tab-1","mid":"x"})"},
        {"a number for a mid", R"({"type":"ping","from":"tab-1","role":"tab","mid":5})"},
        {"a mid too long to keep",
         R"({"type":"ping","from":"tab-1","role":"tab","mid":")" + std::string(65, 'x') + "\"}"},
        {"a to that is not text", R"({"type":"state","from":"tab-1","to":["desk-1"],"mid":"x"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Strangers would be adopted here, so any record or connection that appeared would show
        // that bad input got through.
        rig.adoptStrangers = true;
        const auto snapshot = rig.bus->getSnapshot();
        // Each text reaches the bus as raw relay text, and also heard locally whenever
        // parseLinkText accepts it.
        rig.relay->deliver(c.text, 500);
        if (const auto value = parseLinkText(c.text)) {
            rig.hear(*value);
        }
        EXPECT_EQ(rig.bus->getSnapshot(), snapshot);
        EXPECT_TRUE(rig.handled.empty());
        EXPECT_TRUE(rig.connects.empty());
        EXPECT_TRUE(rig.strangers.empty());
        EXPECT_EQ(rig.bus->seenMids().size(), 0U);
        EXPECT_EQ(rig.channel.posted.size(), 1U) << "only the first ping";
        // Its mid was not used up either.
        rig.hear(rig.from("tab-1", "state", {{"mid", "x"}}));
        EXPECT_EQ(rig.handled.size(), 1U);
    }
}

TEST(LinkBus, AFailureWhileHandlingARemoteMessageIsContained)
{
    Rig rig;
    int calls = 0;
    // The added handler throws on its first call only. The bus carries on, both messages still
    // reach the rig's handler, and the sender stays connected.
    rig.bus->on([&](const json&) {
        if (++calls == 1) {
            throw std::runtime_error("a broken screen");
        }
    });
    EXPECT_NO_THROW(rig.hearRemote(rig.from("tab-1", "crew")));
    rig.hearRemote(rig.from("tab-1", "crew"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rig.handled.size(), 2U);
    EXPECT_TRUE(rig.bus->isConnected("tab-1"));
}

TEST(LinkBus, AStrangerPingingThroughTheRelayIsOfferedToTheRemotePeerHandlers)
{
    Rig rig(LinkRole::desk, "desk-1", {});
    const json device = {{"id", "tab-9"}, {"kind", "phone"}};
    json ping = rig.pingFrom("tab-9", "tab", "iPhone");
    ping["device"] = device;

    rig.hear(ping);
    EXPECT_TRUE(rig.strangers.empty()) << "only the relay reaches other devices of the account";
    rig.hearRemote(rig.pingFrom("desk-9", "desk"));
    EXPECT_TRUE(rig.strangers.empty()) << "nor does another desk";

    // A new mid is needed because the local hear already recorded the old one, so a repeat would
    // be dropped.
    ping["mid"] = "again";
    rig.hearRemote(ping);
    ASSERT_EQ(rig.strangers.size(), 1U);
    EXPECT_EQ(rig.strangers[0].id, "tab-9");
    EXPECT_EQ(rig.strangers[0].role, "tab");
    EXPECT_EQ(rig.strangers[0].name, "iPhone");
    EXPECT_EQ(rig.strangers[0].device, device);
    EXPECT_EQ(rig.bus->peer("tab-9"), nullptr) << "the handler didn't allow it";

    // Pairing by account: the desk's hook adds it, and the same ping makes it a peer.
    rig.adoptStrangers = true;
    rig.now = 1000;
    // The hook adds tab-9 to allowed while the ping is being handled, and the bus then records it
    // as a first contact.
    rig.hearRemote(rig.pingFrom("tab-9", "tab", "iPhone"));
    ASSERT_TRUE(rig.bus->isConnected("tab-9"));
    EXPECT_EQ(rig.bus->peer("tab-9")->name, "iPhone");
    EXPECT_EQ(rig.connects, (std::vector<Connect>{{1000, "tab-9", false}}));

    // Removed from the list while still signed in: gone within 500 ms, back at its next ping.
    rig.allowed.clear();
    // The tick at 1500 finds tab-9 no longer allowed and drops its record.
    rig.through(1500);
    EXPECT_EQ(rig.bus->peer("tab-9"), nullptr);
    rig.before(2000);
    rig.hearRemote(rig.pingFrom("tab-9", "tab", "iPhone"));
    EXPECT_TRUE(rig.bus->isConnected("tab-9"));
    // Every remote ping from an id not on the list is offered, three in all. The last one is
    // adopted again because adoptStrangers is still set.
    EXPECT_EQ(rig.strangers.size(), 3U);
}

TEST(LinkBus, SnapshotsAreReplacedWholeAndOnlyWhenSomethingChanged)
{
    EXPECT_TRUE(emptyLinkSnapshot()->peers.empty());
    EXPECT_FALSE(emptyLinkSnapshot()->muted);

    Rig rig;
    // Until something changes, the bus hands out the same snapshot object as emptyLinkSnapshot.
    EXPECT_EQ(rig.bus->getSnapshot(), emptyLinkSnapshot()) << "nothing happened yet";
    rig.hear(rig.pingFrom("tab-1"));
    const auto first = rig.bus->getSnapshot();
    ASSERT_EQ(first->peers.size(), 1U);
    EXPECT_EQ(first->peers.at("tab-1"), *rig.peer());

    rig.through(1000);
    rig.hear(rig.pingFrom("tab-1"));
    rig.through(2000);
    EXPECT_EQ(rig.bus->getSnapshot(), first) << "a refresh keeps the snapshot";

    // By 6000 the peer is reconnecting, which replaces the snapshot while the old one keeps its
    // values.
    rig.through(6000);
    const auto later = rig.bus->getSnapshot();
    EXPECT_NE(later, first);
    EXPECT_EQ(later->peers.at("tab-1").state, PeerState::reconnecting);
    EXPECT_EQ(first->peers.at("tab-1").state, PeerState::connected) << "never changed in place";
    EXPECT_EQ(first->peers.at("tab-1").lastSeen, 0) << "a copy, not the live record";
}

TEST(LinkBus, HooksEndWhenAskedEvenWhileBeingCalledOrAfterTheBus)
{
    auto rig = std::make_unique<Rig>();
    int once = 0;
    int always = 0;
    LinkBus::Unsubscribe stop;
    // stop is assigned after on returns, and the handler calls it from inside its own call, which
    // removes the handler during dispatch.
    stop = rig->bus->on([&](const json&) {
        ++once;
        stop();
    });
    const LinkBus::Unsubscribe stopAlways = rig->bus->on([&](const json&) { ++always; });
    rig->hear(rig->from("tab-1", "crew"));
    rig->hear(rig->from("tab-1", "crew"));
    EXPECT_EQ(once, 1);
    EXPECT_EQ(always, 2) << "a handler after the removed one still runs";

    // The relay is moved out so it outlives the bus. Delivering to it afterwards, and calling
    // stopAlways once the bus is gone, must count nothing.
    std::unique_ptr<FakeRelay> relay = std::move(rig->relay);
    rig->bus.reset();
    relay->deliver(rig->from("tab-1", "crew").dump(), 0); // reaches nothing, harmlessly
    stopAlways();
    EXPECT_EQ(always, 2);
}

TEST(LinkBus, TheSeenIdsStayBoundedWhateverArrives)
{
    Rig rig;
    // All 2001 distinct mids are handled, but only the newest 1000 (id-1001 to id-2000) stay
    // remembered. id-1000 has been pushed out, so it counts as new.
    for (int k = 0; k < 2001; ++k) {
        rig.hear(rig.from("tab-1", "crew", {{"mid", "id-" + std::to_string(k)}}));
    }
    EXPECT_EQ(rig.handled.size(), 2001U);
    EXPECT_EQ(rig.bus->seenMids().size(), 1000U);
    rig.hear(rig.from("tab-1", "crew", {{"mid", "id-2000"}}));
    rig.hear(rig.from("tab-1", "crew", {{"mid", "id-1001"}}));
    EXPECT_EQ(rig.handled.size(), 2001U) << "the newest thousand are still known";
    rig.hear(rig.from("tab-1", "crew", {{"mid", "id-1000"}}));
    EXPECT_EQ(rig.handled.size(), 2002U) << "an older one is handled again";
}

} // namespace
} // namespace tellwave
