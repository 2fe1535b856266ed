/*
 * Formats pairing codes for display, screen readers, the QR address and a countdown, builds the
 * prompter's status and last-seen lines, and keeps a device's mirrored script list in step with
 * its desk. The list functions share idOf, updatedAt, asList and mergeInto: input that is not an
 * array counts as empty, records without a text id never match, and a merge keeps whichever copy
 * has the larger `updatedAt`. applyDeskSync filters out deleted ids before it merges, so a script
 * that is both deleted and sent in one message comes back.
 */
#include "link/pairingrules.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace tellwave {

namespace {

// An empty view means "no id". It points into the record, so it is valid only while that record is
// unchanged.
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

/// `updatedAt` as a number; anything else counts as the oldest.
double updatedAt(const nlohmann::json& record)
{
    const auto it = record.find("updatedAt");
    if (it == record.end() || !it->is_number()) {
        // Missing, non-numeric, NaN and infinite stamps all become -INFINITY, so any finite stamp
        // beats them, and two such stamps compare equal.
        return -INFINITY;
    }
    const double value = it->get<double>();
    return std::isfinite(value) ? value : -INFINITY;
}

const nlohmann::json& asList(const nlohmann::json& list)
{
    // Returned by reference, so non-array input iterates as an empty list without a copy.
    static const nlohmann::json empty = nlohmann::json::array();
    return list.is_array() ? list : empty;
}

/// Merges in place: a sync of many scripts must not copy the list once per script.
void mergeInto(nlohmann::json& list, const nlohmann::json& script)
{
    const std::string_view id = idOf(script);
    if (id.empty()) {
        return;
    }
    // Only the first stored copy with this id is compared; later duplicates are left alone.
    for (nlohmann::json& stored : list) {
        if (idOf(stored) == id) {
            // Strictly older only: stored 100 and incoming 100 keeps the stored copy, while
            // incoming 101 replaces it in the same position.
            if (updatedAt(stored) < updatedAt(script)) {
                stored = script;
            }
            return;
        }
    }
    // Each new script goes to the front, so a batch of new scripts A then B ends up as B, A.
    list.insert(list.begin(), script);
}

} // namespace

std::string localPairingCode(std::uint64_t random)
{
    char text[8];
    // The modulo gives 0 to 999999 and "%06u" pads it, so 4512 prints as "004512"; 8 bytes hold
    // the six digits and the terminator.
    std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(random % 1000000u));
    return text;
}

bool isPairingCode(std::string_view text)
{
    if (text.size() != 6) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::string spacedPairingCode(std::string_view code)
{
    // Codes longer than six digits keep all characters after the third behind the single space.
    if (code.size() <= 3) {
        return std::string(code);
    }
    return std::string(code.substr(0, 3)) + " " + std::string(code.substr(3));
}

std::string spokenPairingCode(std::string_view code)
{
    std::string out = "Pairing code";
    // Every character, not just digits, gets its own leading space; an empty code yields just
    // "Pairing code".
    for (const char c : code) {
        out += ' ';
        out += c;
    }
    return out;
}

std::string pairingAddress(std::string_view origin, std::string_view code)
{
    // Trailing slashes are stripped so the path never doubles them; the code is appended as given.
    while (origin.ends_with('/')) {
        origin.remove_suffix(1);
    }
    return std::string(origin) + "/prompter/pair?code=" + std::string(code);
}

std::string codeTimeLeft(std::int64_t remainingMs)
{
    // Whole seconds rounded up, so a fresh code shows its full lifetime and 0:00 means gone.
    const std::int64_t seconds = remainingMs > 0 ? (remainingMs + 999) / 1000 : 0;
    // Example: 299001 ms rounds up to 300 s and prints "5:00", 1 ms prints "0:01", and zero or
    // negative prints "0:00"; minutes are not padded.
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::string pairedStatusLine(std::string_view deskName, bool connected,
                             std::string_view relativeLastSync)
{
    // Only the exact text "Just now" is lowercased; any other relative time passes through
    // unchanged.
    const std::string when = relativeLastSync.empty()         ? "not yet"
                             : relativeLastSync == "Just now" ? "just now"
                                                              : std::string(relativeLastSync);
    return connected ? "Synced from " + std::string(deskName) + " · " + when
                     : std::string(deskName) + " not connected · last synced " + when;
}

std::string lastSeenText(std::int64_t lastSeen, std::int64_t now)
{
    // Truncating division: 59 s is "just now", 90 min is "1h ago", 3000 min is "2d ago"; a future
    // lastSeen gives negative minutes and also "just now".
    const std::int64_t minutes = (now - lastSeen) / 60000;
    if (minutes < 1) {
        return "just now";
    }
    if (minutes < 60) {
        return std::to_string(minutes) + "m ago";
    }
    if (minutes < 24 * 60) {
        return std::to_string(minutes / 60) + "h ago";
    }
    return std::to_string(minutes / (24 * 60)) + "d ago";
}

nlohmann::json applyDeskSync(const nlohmann::json& deviceScripts, const nlohmann::json& message)
{
    std::set<std::string, std::less<>> gone;
    if (const auto deleted = message.find("deleted");
        deleted != message.end() && deleted->is_array()) {
        for (const nlohmann::json& id : *deleted) {
            if (id.is_string()) {
                gone.insert(id.get<std::string>());
            }
        }
    }
    const auto scripts = message.find("scripts");
    // An empty `scripts` array counts as none, so the sample survives and nothing is merged.
    const bool hasScripts = scripts != message.end() && scripts->is_array() && !scripts->empty();
    if (hasScripts) {
        gone.emplace(kDeviceSampleId);
    }
    nlohmann::json out = nlohmann::json::array();
    // Survivors keep their relative order.
    for (const nlohmann::json& script : asList(deviceScripts)) {
        if (!gone.contains(idOf(script))) {
            out.push_back(script);
        }
    }
    if (hasScripts) {
        for (const nlohmann::json& script : *scripts) {
            mergeInto(out, script);
        }
    }
    return out;
}

nlohmann::json mergeDeskScript(const nlohmann::json& deviceScripts, const nlohmann::json& script)
{
    // One copy of the list, then an in-place merge.
    nlohmann::json out = asList(deviceScripts);
    mergeInto(out, script);
    return out;
}

nlohmann::json removeDeviceScript(const nlohmann::json& deviceScripts, std::string_view id)
{
    nlohmann::json out = nlohmann::json::array();
    for (const nlohmann::json& script : asList(deviceScripts)) {
        // An empty id removes nothing.
        if (id.empty() || idOf(script) != id) {
            out.push_back(script);
        }
    }
    return out;
}

} // namespace tellwave
