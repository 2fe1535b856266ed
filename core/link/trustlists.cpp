/*
 * Reads and rewrites the desk's paired-device list and a prompter's stored pairing record. Each
 * writer takes the stored list as a const value and returns a new list, or nothing when there is
 * nothing to write, so callers store only on a result. Input that is not an array counts as empty,
 * and entries without a text id never match.
 */
#include "link/trustlists.h"

#include "util/storedjson.h"

#include <cmath>

namespace tellwave {

namespace {

std::string_view idOf(const nlohmann::json& record)
{
    if (!record.is_object()) {
        return {};
    }
    const auto it = record.find("id");
    return it != record.end() && it->is_string()
               ? std::string_view(it->get_ref<const std::string&>())
               : std::string_view();
}

const nlohmann::json& asList(const nlohmann::json& records)
{
    static const nlohmann::json empty = nlohmann::json::array();
    return records.is_array() ? records : empty;
}

} // namespace

std::vector<std::string> pairedDeviceIds(const nlohmann::json& records)
{
    std::vector<std::string> ids;
    for (const nlohmann::json& record : asList(records)) {
        // Order is kept, and a duplicated id appears once per record.
        if (const std::string_view id = idOf(record); !id.empty()) {
            ids.emplace_back(id);
        }
    }
    return ids;
}

bool isPairedDevice(const nlohmann::json& records, std::string_view id)
{
    // An empty id would match every record without an id, so it is refused here.
    if (id.empty()) {
        return false;
    }
    for (const nlohmann::json& record : asList(records)) {
        if (idOf(record) == id) {
            return true;
        }
    }
    return false;
}

std::optional<nlohmann::json> addOrRefreshDevice(const nlohmann::json& records,
                                                 const nlohmann::json& identity, std::int64_t now)
{
    const std::string_view id = idOf(identity);
    if (id.empty()) {
        return std::nullopt;
    }
    // The record is built from these five keys only, any missing or non-string value becomes "",
    // and `pairedAt` restarts at now even on a refresh; other fields of an old record with this id
    // are not carried over.
    nlohmann::json record = nlohmann::json::object();
    for (const char* key : {"id", "name", "kind", "model", "appVersion"}) {
        const auto it = identity.find(key);
        record[key] = it != identity.end() && it->is_string() ? *it : nlohmann::json("");
    }
    record["pairedAt"] = now;
    record["lastSeen"] = now;
    // The new record goes first, the rest keep their order, and every other record with this id is
    // dropped.
    nlohmann::json out = nlohmann::json::array({record});
    for (const nlohmann::json& other : asList(records)) {
        if (idOf(other) != id) {
            out.push_back(other);
        }
    }
    return out;
}

std::optional<nlohmann::json> touchDevice(const nlohmann::json& records, std::string_view id,
                                          std::int64_t now)
{
    if (id.empty() || !records.is_array()) {
        return std::nullopt;
    }
    // Only the first record with this id is touched.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (idOf(records[i]) != id) {
            continue;
        }
        const std::optional<std::int64_t> lastSeen = wholeNumberField(records[i], "lastSeen");
        // Example: lastSeen 100000 and now 130000 differ by exactly 30000, so nothing is written;
        // at 130001 the list is rewritten. A record without a whole-number `lastSeen` is always
        // rewritten.
        if (lastSeen && now - *lastSeen <= kDeviceTouchInterval) {
            return std::nullopt;
        }
        nlohmann::json out = records;
        out[i]["lastSeen"] = now;
        return out;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> removeDevice(const nlohmann::json& records, std::string_view id)
{
    // This also returns nothing for a non-array, so the loop below only ever runs over an array.
    if (!isPairedDevice(records, id)) {
        return std::nullopt;
    }
    nlohmann::json out = nlohmann::json::array();
    for (const nlohmann::json& record : records) {
        if (idOf(record) != id) {
            out.push_back(record);
        }
    }
    return out;
}

std::optional<PairingRecord> readPairing(const nlohmann::json& stored)
{
    if (!stored.is_object()) {
        return std::nullopt;
    }
    PairingRecord pairing;
    if (const auto it = stored.find("deskId"); it != stored.end() && it->is_string()) {
        pairing.deskId = it->get<std::string>();
    }
    // A desk id is required; `deskName` defaults to empty and `lastSync` to 0.
    if (pairing.deskId.empty()) {
        return std::nullopt;
    }
    if (const auto it = stored.find("deskName"); it != stored.end() && it->is_string()) {
        pairing.deskName = it->get<std::string>();
    }
    pairing.lastSync = wholeNumberField(stored, "lastSync").value_or(0);
    return pairing;
}

nlohmann::json pairingToJson(const PairingRecord& pairing)
{
    // Only these three fields are written, so other fields of a stored record are not kept.
    return {
        {"deskId", pairing.deskId}, {"deskName", pairing.deskName}, {"lastSync", pairing.lastSync}};
}

} // namespace tellwave
