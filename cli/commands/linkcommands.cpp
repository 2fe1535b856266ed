#include "commands/linkcommands.h"

#include "link/linkbus.h"
#include "util/storedjson.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tellwave::cli {

namespace {

// A day of link time is 172,800 ticks: ample for any scenario, and bounded.
constexpr std::int64_t kMaxUntil = 86'400'000;

// NOLINTNEXTLINE(bugprone-exception-escape): nlohmann::json moves without throwing
struct SimEvent {
    enum class Kind {
        receive,
        receiveText,
        send,
        sendRaw,
        allowed,
        retryNow,
        simulateDrop,
        forget
    };

    std::int64_t at = 0;
    Kind kind = Kind::receive;
    nlohmann::json message; ///< receive, send, sendRaw
    bool remote = false;
    std::string text; ///< receiveText, forget
    std::vector<std::string> ids;
    std::int64_t ms = 0;
};

// NOLINTNEXTLINE(bugprone-exception-escape): as SimEvent
struct SimInput {
    LinkIdentity self;
    std::vector<std::string> allowed;
    std::int64_t until = 0;
    std::vector<SimEvent> events;
};

constexpr std::array<std::pair<std::string_view, SimEvent::Kind>, 8> kActions = {{
    {"receive", SimEvent::Kind::receive},
    {"receiveText", SimEvent::Kind::receiveText},
    {"send", SimEvent::Kind::send},
    {"sendRaw", SimEvent::Kind::sendRaw},
    {"allowed", SimEvent::Kind::allowed},
    {"retryNow", SimEvent::Kind::retryNow},
    {"simulateDrop", SimEvent::Kind::simulateDrop},
    {"forget", SimEvent::Kind::forget},
}};

std::optional<std::int64_t> wholeMilliseconds(const nlohmann::json& value, std::int64_t min,
                                              std::int64_t max)
{
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n <= static_cast<std::uint64_t>(max) && static_cast<std::int64_t>(n) >= min
                   ? std::optional(static_cast<std::int64_t>(n))
                   : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        return n >= min && n <= max ? std::optional(n) : std::nullopt;
    }
    // 2500.0 is a whole number of milliseconds too; beyond 2^53 doubles aren't exact.
    if (value.is_number_float()) {
        const double ms = value.get<double>();
        if (std::isfinite(ms) && ms == std::floor(ms) && ms >= static_cast<double>(min) &&
            ms <= static_cast<double>(max) && std::fabs(ms) < 9.0e15) {
            return static_cast<std::int64_t>(ms);
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> idList(const nlohmann::json& value)
{
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> ids;
    for (const nlohmann::json& id : value) {
        if (!id.is_string()) {
            return std::nullopt;
        }
        ids.push_back(id.get<std::string>());
    }
    return ids;
}

std::string eventLabel(std::size_t index)
{
    return "Event " + std::to_string(index + 1);
}

SimEvent readEvent(const nlohmann::json& item, std::size_t index, std::int64_t until)
{
    const std::string label = eventLabel(index);
    if (!item.is_object()) {
        throw CliError(label + " needs to be an object.");
    }
    SimEvent event;
    const auto at = item.find("at");
    const auto time = at == item.end() ? std::nullopt : wholeMilliseconds(*at, 0, until);
    if (!time) {
        throw CliError(label + " needs a time \"at\" in whole milliseconds from 0 to until.");
    }
    event.at = *time;

    const nlohmann::json* value = nullptr;
    for (const auto& [key, field] : item.items()) {
        const std::string& name = key;
        if (name == "at" || name == "remote") {
            continue;
        }
        const auto* const action =
            std::find_if(kActions.begin(), kActions.end(),
                         [&](const auto& entry) { return entry.first == name; });
        if (action == kActions.end()) {
            std::string message = label;
            message.append(" has an unknown field “").append(name).append("”.");
            throw CliError(message);
        }
        if (value != nullptr) {
            throw CliError(label + " needs exactly one action.");
        }
        value = &field;
        event.kind = action->second;
    }
    if (value == nullptr) {
        throw CliError(label +
                       " needs one of receive, receiveText, send, sendRaw, allowed, retryNow, "
                       "simulateDrop or forget.");
    }
    if (const auto remote = item.find("remote"); remote != item.end()) {
        if (event.kind != SimEvent::Kind::receive || !remote->is_boolean()) {
            throw CliError(label + R"(: "remote" is true or false, beside "receive".)");
        }
        event.remote = remote->get<bool>();
    }

    switch (event.kind) {
    case SimEvent::Kind::receive:
        // Any value: a malformed message is part of what the rules are tried with.
        event.message = *value;
        break;
    case SimEvent::Kind::send:
    case SimEvent::Kind::sendRaw:
        if (!value->is_object()) {
            throw CliError(label + " needs a message object to send.");
        }
        event.message = *value;
        break;
    case SimEvent::Kind::receiveText:
        if (!value->is_string()) {
            throw CliError(label + " needs \"receiveText\": a text.");
        }
        event.text = value->get<std::string>();
        break;
    case SimEvent::Kind::allowed: {
        auto ids = idList(*value);
        if (!ids) {
            throw CliError(label + " needs \"allowed\": a list of ids.");
        }
        event.ids = std::move(*ids);
        break;
    }
    case SimEvent::Kind::retryNow:
        if (*value != true) {
            throw CliError(label + " needs \"retryNow\": true.");
        }
        break;
    case SimEvent::Kind::simulateDrop: {
        const auto ms = wholeMilliseconds(*value, 0, std::numeric_limits<std::int64_t>::max());
        if (!ms) {
            throw CliError(label + " needs \"simulateDrop\" in whole milliseconds, at least 0.");
        }
        event.ms = *ms;
        break;
    }
    case SimEvent::Kind::forget:
        if (!value->is_string()) {
            throw CliError(label + " needs \"forget\": an id.");
        }
        event.text = value->get<std::string>();
        break;
    }
    return event;
}

SimInput readSimInput(const std::string& text, const std::string& source)
{
    const std::optional<nlohmann::json> parsed = parseStoredJson(text);
    if (!parsed) {
        throw CliError("Couldn’t read " + source +
                       ": it isn’t valid JSON, or it nests more than 64 levels deep.");
    }
    const nlohmann::json& root = *parsed;
    if (!root.is_object()) {
        throw CliError("Couldn’t read " + source + ": it needs to be a JSON object.");
    }
    static constexpr std::array<std::string_view, 7> kKeys = {
        "role", "selfId", "selfName", "allowed", "device", "until", "events"};
    for (const auto& [key, field] : root.items()) {
        if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end()) {
            throw CliError("link-sim doesn’t know the field “" + key + "”.");
        }
    }

    SimInput input;
    const auto role = root.find("role");
    const auto roleValue = role != root.end() && role->is_string()
                               ? linkRoleFromName(role->get_ref<const std::string&>())
                               : std::nullopt;
    if (!roleValue) {
        throw CliError(R"(link-sim needs "role": "desk" or "tab".)");
    }
    input.self.role = *roleValue;
    const auto selfId = root.find("selfId");
    if (selfId == root.end() || !selfId->is_string() ||
        selfId->get_ref<const std::string&>().empty()) {
        throw CliError("link-sim needs \"selfId\": a text that isn’t empty.");
    }
    input.self.selfId = selfId->get<std::string>();
    const auto selfName = root.find("selfName");
    if (selfName == root.end() || !selfName->is_string()) {
        throw CliError("link-sim needs \"selfName\": a text.");
    }
    input.self.selfName = selfName->get<std::string>();
    const auto allowed = root.find("allowed");
    auto ids = allowed == root.end() ? std::nullopt : idList(*allowed);
    if (!ids) {
        throw CliError("link-sim needs \"allowed\": a list of ids.");
    }
    input.allowed = std::move(*ids);
    if (const auto device = root.find("device"); device != root.end() && !device->is_null()) {
        if (!device->is_object()) {
            throw CliError("link-sim needs \"device\" to be an object when it is given.");
        }
        input.self.selfDevice = *device;
    }
    const auto until = root.find("until");
    const auto untilValue =
        until == root.end() ? std::nullopt : wholeMilliseconds(*until, 0, kMaxUntil);
    if (!untilValue) {
        throw CliError("link-sim needs \"until\" in whole milliseconds from 0 to " +
                       std::to_string(kMaxUntil) + ".");
    }
    input.until = *untilValue;
    const auto events = root.find("events");
    if (events == root.end() || !events->is_array()) {
        throw CliError("link-sim needs \"events\": a list.");
    }
    for (std::size_t k = 0; k < events->size(); ++k) {
        SimEvent event = readEvent((*events)[k], k, input.until);
        if (!input.events.empty() && event.at < input.events.back().at) {
            throw CliError(eventLabel(k) + " happens before the event ahead of it.");
        }
        input.events.push_back(std::move(event));
    }
    return input;
}

// The other windows: every message the bus posts is recorded as transmitted.
class RecordingChannel : public IBroadcastChannel {
public:
    RecordingChannel(Json& transmitted, const std::int64_t& now)
        : m_transmitted(transmitted)
        , m_now(now)
    {}

    void post(const nlohmann::json& message) override
    {
        m_transmitted.push_back({{"at", m_now}, {"message", Json(message)}});
    }

private:
    Json& m_transmitted;
    const std::int64_t& m_now;
};

// The relay: what it delivers goes through the bus's own text path. What the bus sends to it
// is already recorded from the channel.
class SimulatedRelay : public IRemoteTransport {
public:
    void send(const std::string& /*text*/) override {}
    void setHandler(TextHandler handler) override { m_handler = std::move(handler); }
    void deliver(std::string_view text, std::int64_t now) const
    {
        if (m_handler) {
            m_handler(text, now);
        }
    }

private:
    TextHandler m_handler;
};

Json runSimulation(SimInput input)
{
    Json transmitted = Json::array();
    Json handled = Json::array();
    Json connects = Json::array();
    Json remotePeers = Json::array();
    Json snapshots = Json::array();
    std::int64_t now = 0;

    RecordingChannel channel(transmitted, now);
    SimulatedRelay relay;
    // Fixed seed: the same input gives the same message ids, so runs can be compared.
    std::mt19937_64 random(0x7e11); // NOLINT(cert-msc32-c,cert-msc51-cpp): on purpose
    std::vector<std::string> allowed = std::move(input.allowed);
    LinkBus bus(
        std::move(input.self),
        [&allowed](std::string_view id) {
            return std::find(allowed.begin(), allowed.end(), id) != allowed.end();
        },
        LinkBusPorts{&channel, [&random] { return random(); }}, now);
    bus.addRemote(relay);
    bus.on([&](const nlohmann::json& message) {
        handled.push_back({{"at", now}, {"message", Json(message)}});
    });
    bus.onConnect([&](const std::string& id, bool reconnect) {
        connects.push_back({{"at", now}, {"id", id}, {"reconnect", reconnect}});
    });
    bus.onRemotePeer([&](const RemotePeer& peer) {
        remotePeers.push_back({{"at", now},
                               {"id", peer.id},
                               {"role", peer.role},
                               {"name", peer.name},
                               {"device", Json(peer.device)}});
    });
    bus.subscribe([&] {
        Json snapshot = linkSnapshotToJson(*bus.getSnapshot());
        snapshots.push_back(
            {{"at", now}, {"peers", std::move(snapshot["peers"])}, {"muted", snapshot["muted"]}});
    });

    std::size_t next = 0;
    const auto applyThrough = [&](std::int64_t t) {
        for (; next < input.events.size() && input.events[next].at <= t; ++next) {
            const SimEvent& event = input.events[next];
            now = event.at;
            switch (event.kind) {
            case SimEvent::Kind::receive:
                if (event.remote) {
                    relay.deliver(event.message.dump(-1, ' ', false,
                                                     nlohmann::json::error_handler_t::replace),
                                  now);
                } else {
                    bus.receive(event.message, false, now);
                }
                break;
            case SimEvent::Kind::receiveText:
                relay.deliver(event.text, now);
                break;
            case SimEvent::Kind::send:
                bus.send(event.message, now);
                break;
            case SimEvent::Kind::sendRaw:
                bus.sendRaw(event.message, now);
                break;
            case SimEvent::Kind::allowed:
                allowed = event.ids;
                break;
            case SimEvent::Kind::retryNow:
                bus.retryNow(now);
                break;
            case SimEvent::Kind::simulateDrop:
                bus.simulateDrop(event.ms, now);
                break;
            case SimEvent::Kind::forget:
                bus.forget(event.text, now);
                break;
            }
        }
    };
    for (std::int64_t t = LinkBus::tickInterval; t <= input.until; t += LinkBus::tickInterval) {
        applyThrough(t);
        now = t;
        bus.tick(t);
    }
    applyThrough(input.until);

    return Json{{"transmitted", std::move(transmitted)},
                {"handled", std::move(handled)},
                {"connects", std::move(connects)},
                {"remotePeers", std::move(remotePeers)},
                {"snapshots", std::move(snapshots)}};
}

} // namespace

Command linkSimCommand()
{
    return {"link-sim", "link-sim [FILE|-]", [](const auto& args, CliContext& context) {
                const Arguments arguments(args, {});
                arguments.expectAtMostPositional(1);
                const std::string* path =
                    arguments.positional().empty() ? nullptr : arguments.positional().data();
                const std::string source =
                    path != nullptr && *path != "-" ? *path : std::string("standard input");
                return runSimulation(readSimInput(readInput(path, context), source));
            }};
}

} // namespace tellwave::cli
