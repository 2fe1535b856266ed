#include "sync/outbox.h"

namespace tellwave::sync {

namespace {

using Json = nlohmann::json;

std::int64_t integerOf(const Json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number()) {
        return 0;
    }
    return found->is_number_integer() ? found->get<std::int64_t>()
                                      : static_cast<std::int64_t>(found->get<double>());
}

Json asMap(const Json& value)
{
    return value.is_object() ? value : Json::object();
}

} // namespace

std::optional<OutboxEntry> outboxEntry(const Json& outbox, const std::string& id)
{
    if (!outbox.is_object()) {
        return std::nullopt;
    }
    const auto found = outbox.find(id);
    if (found == outbox.end()) {
        return std::nullopt;
    }
    OutboxEntry entry;
    if (found->is_object()) {
        const auto deleted = found->find("deleted");
        entry.deleted = deleted != found->end() && deleted->is_boolean() && deleted->get<bool>();
        entry.baseVersion = integerOf(*found, "baseVersion");
    }
    return entry;
}

Json outboxEntryToJson(const OutboxEntry& entry)
{
    return {{"deleted", entry.deleted}, {"baseVersion", entry.baseVersion}};
}

Json markChanged(const Json& outbox, const std::string& id)
{
    Json out = asMap(outbox);
    const std::optional<OutboxEntry> existing = outboxEntry(out, id);
    out[id] = outboxEntryToJson({false, existing ? existing->baseVersion : 0});
    return out;
}

Json markDeleted(const Json& outbox, const Script& script)
{
    Json out = asMap(outbox);
    const std::int64_t version = script.version.value_or(0);
    if (version != 0) {
        out[script.id] = outboxEntryToJson({true, version});
    } else {
        out.erase(script.id);
    }
    return out;
}

std::size_t waitingCount(const Json& outbox)
{
    return outbox.is_object() ? outbox.size() : 0;
}

std::optional<SyncMeta> readMeta(const Json& value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto user = value.find("userId");
    if (user == value.end() || !user->is_string()) {
        return std::nullopt;
    }
    return SyncMeta{user->get<std::string>(), integerOf(value, "cursor")};
}

Json metaToJson(const SyncMeta& meta)
{
    return {{"userId", meta.userId}, {"cursor", meta.cursor}};
}

StartOver startOver(const Json& deskScripts)
{
    StartOver out{Json::array(), Json::object()};
    if (!deskScripts.is_array()) {
        return out;
    }
    for (Json record : deskScripts) {
        if (record.is_object()) {
            record["version"] = 0;
            const auto id = record.find("id");
            if (id != record.end() && id->is_string()) {
                out.outbox[id->get<std::string>()] = outboxEntryToJson({false, 0});
            }
        }
        out.scripts.push_back(std::move(record));
    }
    return out;
}

} // namespace tellwave::sync
