/*
 * Builds one push request from the outbox, a JSON object keyed by script id, and applies the
 * service's answers to the desk records and the outbox. buildPush reads each queued entry together
 * with the desk list and records in PushBatch::sent what it sent. readPushResults parses the
 * answer, applyVersions writes the returned versions into the records, and settleOutbox compares
 * that same batch with the outbox and records it is given. The pointers from indexById point into
 * the list passed in and are used only inside the call that built them.
 */
#include "sync/pushrules.h"

#include "library/script.h"
#include "sync/outbox.h"

#include <unordered_map>

namespace tellwave::sync {

namespace {

using Json = nlohmann::json;

const Json* recordWithId(const std::unordered_map<std::string, const Json*>& byId,
                         const std::string& id)
{
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
}

std::unordered_map<std::string, const Json*> indexById(const Json& list)
{
    std::unordered_map<std::string, const Json*> byId;
    if (list.is_array()) {
        for (const Json& entry : list) {
            const auto id = entry.is_object() ? entry.find("id") : entry.end();
            if (entry.is_object() && id != entry.end() && id->is_string()) {
                // The first wins, as the library's own lookups do.
                byId.emplace(id->get<std::string>(), &entry);
            }
        }
    }
    return byId;
}

Json deletionChange(const std::string& id, std::int64_t baseVersion, std::int64_t now)
{
    // A deletion carries only its id, base version and time; the content fields go empty and
    // createdAt as 0.
    return {{"id", id},
            {"baseVersion", baseVersion},
            {"deleted", true},
            {"title", ""},
            {"body", ""},
            {"folder", ""},
            {"tags", Json::array()},
            {"createdAt", 0},
            {"updatedAt", now}};
}

Json editChange(const Script& script)
{
    return {{"id", script.id},
            {"baseVersion", script.version.value_or(0)},
            {"deleted", false},
            {"title", script.title},
            {"body", script.body},
            {"folder", script.folder},
            {"tags", script.tags},
            {"createdAt", script.createdAt},
            {"updatedAt", script.updatedAt}};
}

std::optional<PushResult> readResult(const Json& entry)
{
    if (!entry.is_object()) {
        return std::nullopt;
    }
    const auto id = entry.find("id");
    if (id == entry.end() || !id->is_string()) {
        return std::nullopt;
    }
    PushResult result;
    result.id = id->get<std::string>();
    const auto status = entry.find("status");
    // Only the exact string "ok" is an acceptance; any other or missing status is a rejection.
    result.accepted = status != entry.end() && status->is_string() && *status == "ok";
    const auto version = entry.find("version");
    // A missing or non-integer version leaves 0.
    if (version != entry.end() && version->is_number_integer()) {
        result.version = version->get<std::int64_t>();
    }
    return result;
}

} // namespace

PushBatch buildPush(const Json& outbox, const Json& deskScripts, std::int64_t now,
                    std::size_t limit, const std::set<std::string>& alreadySent)
{
    PushBatch batch;
    if (!outbox.is_object()) {
        return batch;
    }
    const auto byId = indexById(deskScripts);
    std::size_t taken = 0;
    for (auto it = outbox.begin(); it != outbox.end(); ++it) {
        if (alreadySent.contains(it.key())) {
            continue;
        }
        const std::optional<OutboxEntry> entry = outboxEntry(outbox, it.key());
        // An edit without its record sends nothing; counting it would let such entries fill
        // every batch and hold back the rest of the queue for good.
        if (!entry->deleted && recordWithId(byId, it.key()) == nullptr) {
            continue;
        }
        // The limit is checked only when another sendable entry comes up, so more means at least
        // one such entry is left. With limit 2 and three sendable entries, the third sets more.
        if (taken == limit) {
            batch.more = true;
            break;
        }
        ++taken;
        if (entry->deleted) {
            batch.changes.push_back(deletionChange(it.key(), entry->baseVersion, now));
            // A deletion records no updatedAt; settleOutbox looks only at its kind.
            batch.sent[it.key()] = {true, 0};
            continue;
        }
        const Script script = scriptFromJson(*recordWithId(byId, it.key()));
        batch.changes.push_back(editChange(script));
        batch.sent[it.key()] = {false, script.updatedAt};
    }
    return batch;
}

std::optional<std::vector<PushResult>> readPushResults(const Json& body)
{
    const auto list = body.is_object() ? body.find("results") : body.end();
    if (!body.is_object() || list == body.end() || !list->is_array()) {
        return std::nullopt;
    }
    std::vector<PushResult> results;
    results.reserve(list->size());
    for (const Json& entry : *list) {
        // Results without a string id are dropped; the rest keep the answer's order.
        if (auto result = readResult(entry)) {
            results.push_back(std::move(*result));
        }
    }
    return results;
}

std::int64_t resultVersion(const PushResult& result)
{
    return result.accepted ? result.version : 0;
}

Json applyVersions(const Json& deskScripts, const std::vector<PushResult>& results)
{
    if (!deskScripts.is_array() || results.empty()) {
        return deskScripts;
    }
    std::unordered_map<std::string, std::int64_t> versions;
    for (const PushResult& result : results) {
        // A later result for the same id overwrites an earlier one.
        versions[result.id] = resultVersion(result);
    }
    Json out = deskScripts;
    for (Json& record : out) {
        const auto id = record.is_object() ? record.find("id") : record.end();
        if (!record.is_object() || id == record.end() || !id->is_string()) {
            continue;
        }
        const auto version = versions.find(id->get<std::string>());
        if (version != versions.end()) {
            // Every record with that id gets the version, unlike indexById, which keeps only the
            // first.
            record["version"] = version->second;
        }
    }
    return out;
}

Json settleOutbox(const Json& outbox, const Json& deskScripts, const PushBatch& batch,
                  const std::vector<PushResult>& results)
{
    if (!outbox.is_object()) {
        return Json::object();
    }
    Json out = outbox;
    const auto byId = indexById(deskScripts);
    for (const PushResult& result : results) {
        const auto sent = batch.sent.find(result.id);
        const std::optional<OutboxEntry> now = outboxEntry(out, result.id);
        // Only ids that were in this batch and are still queued are settled; an id dequeued
        // meanwhile stays absent.
        if (sent == batch.sent.end() || !now) {
            continue;
        }
        bool typedMeanwhile = now->deleted != sent->second.deleted;
        if (!sent->second.deleted && !now->deleted) {
            const Json* record = recordWithId(byId, result.id);
            // For an edit that is still an edit, a moved updatedAt means the user typed. A record
            // gone from the desk list counts as unchanged, so its entry is removed.
            typedMeanwhile =
                record != nullptr && scriptFromJson(*record).updatedAt != sent->second.updatedAt;
        }
        if (typedMeanwhile) {
            // The entry keeps its current kind on the version the result gives. An accepted result
            // with version 7 leaves a newer edit queued on 7, and a rejected one leaves it on 0.
            out[result.id] = outboxEntryToJson({now->deleted, resultVersion(result)});
        } else {
            out.erase(result.id);
        }
    }
    return out;
}

} // namespace tellwave::sync
