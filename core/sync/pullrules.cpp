/*
 * Reads one page of the account's change feed and folds it into this device's JSON lists, working
 * on copies so the inputs stay unchanged. readPullPage checks the answer's shape and keeps only
 * entries with a string id. mergePulled applies those entries to the script list in page order,
 * and addPulledFolders takes folder names from the same entries. For both steps, idOf decides
 * which entries count and isDeleted which are deletions.
 */
#include "sync/pullrules.h"

#include "library/libraryrules.h"
#include "library/script.h"

#include <algorithm>
#include <unordered_map>

namespace tellwave::sync {

namespace {

using Json = nlohmann::json;

std::optional<std::string> idOf(const Json& entry)
{
    if (!entry.is_object()) {
        return std::nullopt;
    }
    const auto id = entry.find("id");
    if (id == entry.end() || !id->is_string()) {
        return std::nullopt;
    }
    return id->get<std::string>();
}

bool isDeleted(const Json& pulled)
{
    const auto deletedAt = pulled.find("deletedAt");
    return deletedAt != pulled.end() && !deletedAt->is_null();
}

// Only the record's own fields are kept: `deletedAt` and whatever else the service adds stay out.
Json storedCopy(const Json& pulled)
{
    Script script = scriptFromJson(pulled);
    // The version gets a value, 0 when the record had none, so that mergePulled can read the
    // stored copy's version back as an integer.
    script.version = script.version.value_or(0);
    return scriptToJson(script);
}

} // namespace

std::optional<PullPage> readPullPage(const Json& body)
{
    if (!body.is_object()) {
        return std::nullopt;
    }
    const auto scripts = body.find("scripts");
    const auto cursor = body.find("cursor");
    if (scripts == body.end() || !scripts->is_array() || cursor == body.end() ||
        !cursor->is_number_integer()) {
        return std::nullopt;
    }
    PullPage page;
    for (const Json& entry : *scripts) {
        // Entries without a string id are dropped, so a page may hold fewer scripts than the
        // answer listed.
        if (idOf(entry)) {
            page.scripts.push_back(entry);
        }
    }
    page.cursor = cursor->get<std::int64_t>();
    const auto more = body.find("more");
    page.more = more != body.end() && more->is_boolean() && more->get<bool>();
    return page;
}

Json mergePulled(const Json& list, const Json& pulled, const std::set<std::string>& leaveAlone)
{
    // A list that is not an array counts as empty; a pulled value that is not an array leaves the
    // list as it is.
    Json out = list.is_array() ? list : Json::array();
    if (!pulled.is_array()) {
        return out;
    }
    // Positions are found through an index, so a page of hundreds stays linear in the list.
    std::unordered_map<std::string, std::size_t> position;
    const auto reindex = [&out, &position] {
        position.clear();
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (const auto id = idOf(out[i])) {
                position.emplace(*id, i);
            }
        }
    };
    reindex();
    for (const Json& incoming : pulled) {
        const std::optional<std::string> id = idOf(incoming);
        if (!id || leaveAlone.contains(*id)) {
            continue;
        }
        const auto found = position.find(*id);
        if (isDeleted(incoming)) {
            if (found != position.end()) {
                // Every local entry with this id goes, not only the indexed one, and the index is
                // rebuilt because the later positions shift.
                out.erase(std::remove_if(out.begin(), out.end(),
                                         [&id](const Json& e) { return idOf(e) == id; }),
                          out.end());
                reindex();
            }
            continue;
        }
        const Json copy = storedCopy(incoming);
        if (found == position.end()) {
            // Recording the position makes a second entry with this id later in the same page
            // count as known, so it replaces this one only with a higher version.
            position.emplace(*id, out.size());
            out.push_back(copy);
        } else if (scriptFromJson(out[found->second]).version.value_or(0) <
                   copy["version"].get<std::int64_t>()) {
            // Only a strictly higher version replaces: a local version 3 against a pulled 3 keeps
            // the local copy, and against a pulled 4 takes the pulled one.
            out[found->second] = copy;
        }
    }
    return out;
}

std::optional<Json> addPulledFolders(const Json& folders, const Json& pulled)
{
    Json out = folders.is_array() ? folders : Json::array();
    bool added = false;
    if (pulled.is_array()) {
        for (const Json& incoming : pulled) {
            if (!incoming.is_object() || isDeleted(incoming)) {
                continue;
            }
            // Names are compared after trimming. An exact match with any name already in the list
            // is skipped, including a name added earlier from this page.
            const std::string name = trimmed(scriptFromJson(incoming).folder);
            if (name.empty() || std::find(out.begin(), out.end(), Json(name)) != out.end()) {
                continue;
            }
            out.push_back(name);
            added = true;
        }
    }
    return added ? std::optional<Json>(std::move(out)) : std::nullopt;
}

} // namespace tellwave::sync
