// Any text as link messages from the relay, one per line, 250 ms apart with the bus ticking
// between them, the same message also arriving from another window. Whatever arrives, the bus
// keeps its seen ids bounded, hands handlers only routable messages for itself, keeps every
// peer record consistent, and text that is not a message changes nothing.
#include "link/linkbus.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tellwave::LinkBus;
using tellwave::PeerRecord;
using tellwave::PeerState;

// Prints the broken rule to stderr and aborts, so libFuzzer counts the input as a crash and keeps
// it.
void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "link bus: %s\n", what);
        std::abort();
    }
}

// The relay only records the handler the bus installs, so the loop can feed each line to the bus
// as relay text; what the bus sends back is dropped.
class Relay : public tellwave::IRemoteTransport {
public:
    void send(const std::string&) override {}
    void setHandler(TextHandler fn) override { handler = std::move(fn); }
    TextHandler handler;
};

// Every message the bus broadcasts is checked as it is posted: it must be a JSON object with a
// "mid".
class Channel : public tellwave::IBroadcastChannel {
public:
    void post(const nlohmann::json& message) override
    {
        check(message.is_object() && message.contains("mid"), "a transmission without a mid");
    }
};

// The two halves must agree: a connected peer has attempt 0 and no downSince, and a peer in any
// other state has at least one attempt and a downSince time.
void checkPeer(const PeerRecord& peer)
{
    if (peer.state == PeerState::connected) {
        check(peer.attempt == 0 && !peer.downSince, "a connected peer counts attempts");
    } else {
        check(peer.attempt >= 1 && peer.downSince.has_value(), "a peer down without a count");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Ids the bus may keep as peers; it starts with two and grows through onRemotePeer, up to
    // eight.
    std::vector<std::string> allowed = {"tab-1", "tab-2"};
    Channel channel;
    Relay relay;
    // The bus's random source is a counter giving 1, 2, 3 and so on, so a run repeats exactly for
    // the same input.
    std::uint64_t random = 0;
    LinkBus bus(
        tellwave::LinkIdentity{tellwave::LinkRole::desk, "desk-1", "Linux PC", nullptr},
        [&](std::string_view id) {
            return std::find(allowed.begin(), allowed.end(), id) != allowed.end();
        },
        tellwave::LinkBusPorts{&channel, [&] { return ++random; }}, 0);
    bus.addRemote(relay);
    std::size_t handled = 0;
    // Each delivered message must carry an envelope, must not be a ping, must not come from
    // desk-1, and must be addressed to desk-1 or to no one. Sending from inside the handler means
    // the bus is re-entered while it delivers.
    bus.on([&](const nlohmann::json& message) {
        const auto envelope = tellwave::readEnvelope(message);
        check(envelope.has_value(), "a handler got a message without an envelope");
        check(envelope->type != "ping", "a handler got a ping");
        check(envelope->from != "desk-1", "a handler got the bus's own message");
        check(!envelope->to || *envelope->to == "desk-1", "a handler got another bus's message");
        ++handled;
        // Handlers answer, as the desk's do.
        bus.send({{"type", "state"}, {"to", std::string(envelope->from)}}, 0);
    });
    // Peers announced by the bus join the allowed list, so the check after later ticks uses the
    // grown list.
    bus.onRemotePeer([&](const tellwave::RemotePeer& peer) {
        // Pairing by account, with a bound so the list stays small.
        if (allowed.size() < 8) {
            allowed.push_back(peer.id);
        }
    });

    std::int64_t now = 0;
    std::size_t start = 0;
    // The condition is <= so an empty input still gives one empty line. For "a\n" the lines are
    // "a" and then "", and the loop ends at the break below.
    while (start <= input.size()) {
        // find gives npos on the last line; min clamps it to the input's length.
        const std::size_t end = std::min(input.find('\n', start), input.size());
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        now += 250;

        // State is taken before the line is delivered, so a line that is not a message can be
        // shown to leave the peers, the handled count and the seen ids unchanged.
        const auto snapshot = bus.getSnapshot();
        const std::size_t handledBefore = handled;
        const std::size_t seenBefore = bus.seenMids().size();
        // The same line goes in twice, as relay text and as a parsed value, so each message
        // reaches the bus as a duplicate.
        relay.handler(line, now);
        const auto value = tellwave::parseLinkText(line);
        if (value) {
            bus.receive(*value, false, now);
        }
        if (!value || !tellwave::readEnvelope(*value)) {
            check(bus.getSnapshot() == snapshot && handled == handledBefore &&
                      bus.seenMids().size() == seenBefore,
                  "text that is not a message changed something");
        }
        // The bus ticks only on lines where the running time is a multiple of its tick interval.
        if (now % LinkBus::tickInterval == 0) {
            bus.tick(now);
            // The check requires that after a tick no peer is left outside the allowed list.
            for (const auto& [id, peer] : bus.getSnapshot()->peers) {
                check(std::find(allowed.begin(), allowed.end(), id) != allowed.end(),
                      "a peer outside the allowed list after a tick");
            }
        }
        // The bound on seen ids is checked after every line, not only after ticks.
        check(bus.seenMids().size() <= tellwave::SeenMids::keepAtMost, "too many seen ids");
        for (const auto& [id, peer] : bus.getSnapshot()->peers) {
            checkPeer(peer);
        }
        if (end == input.size()) {
            break;
        }
    }
    // A long silence takes every peer through its states.
    for (int k = 0; k < 70; ++k) {
        // Seventy ticks one interval apart and no input; every peer's record must stay consistent
        // at each step.
        now += LinkBus::tickInterval;
        bus.tick(now);
        for (const auto& [id, peer] : bus.getSnapshot()->peers) {
            checkPeer(peer);
        }
    }
    // By the end of the silence every peer must have reached offline.
    for (const auto& [id, peer] : bus.getSnapshot()->peers) {
        check(peer.state == PeerState::offline, "a silent peer is not offline after 35 s");
    }
    return 0;
}
