/*
 * Synchronises an account's scripts. Push takes a list of changes, each naming a script id, the
 * version it was based on and its new content. Pull returns a page of stored scripts after a
 * cursor. Push turns every entry into a ScriptChange before SyncStore.push sees any of them, then
 * reports for each id whether the store accepted it or found a conflict, with a version. Pull
 * returns the page along with the cursor and the more flag the client needs for its next call.
 */
#include "api/routes.h"
#include "api/servicecontext.h"
#include "http/jsonfields.h"
#include "http/responses.h"
#include "http/router.h"
#include "util/clock.h"

#include <charconv>

namespace tellwave::server {
namespace {

constexpr std::size_t maxIdChars = 200;
constexpr std::size_t maxTitleChars = 2000;
constexpr std::size_t maxFolderChars = 500;
constexpr std::size_t maxTags = 200;
constexpr std::size_t maxTagChars = 200;

ScriptChange readChange(const nlohmann::json& entry)
{
    if (!entry.is_object()) {
        throw ApiError(400, "Each change must be an object");
    }
    const JsonFields fields(entry);
    ScriptChange change;
    // Ids are matched exactly, so they are not trimmed.
    change.id = fields.requiredText("id", maxIdChars, false);
    // A change without baseVersion carries 0, as do createdAt and updatedAt when absent; deleted
    // defaults to false.
    change.baseVersion = fields.optionalInteger("baseVersion", 0);
    // A negative base version is refused; 0 is allowed.
    if (change.baseVersion < 0) {
        throw ApiError(400, "Field baseVersion must not be negative");
    }
    change.deleted = fields.optionalBool("deleted", false);
    change.title = fields.optionalText("title", maxTitleChars, false);
    // The body has no length cap, unlike title and folder, and like them it is kept untrimmed.
    change.body = fields.optionalText("body", std::string::npos, false);
    change.folder = fields.optionalText("folder", maxFolderChars, false);
    change.createdAt = fields.optionalInteger("createdAt", 0);
    change.updatedAt = fields.optionalInteger("updatedAt", 0);
    nlohmann::json tags = nlohmann::json::array();
    if (const nlohmann::json* given = fields.find("tags")) {
        // Tags must be an array of at most 200 strings, each at most 200 by codePoints, and any
        // other shape gets the same message. The tags are re-serialised with dump, so a change
        // without tags stores "[]".
        if (!given->is_array() || given->size() > maxTags) {
            throw ApiError(400, "Field tags must be a list of texts");
        }
        for (const auto& tag : *given) {
            if (!tag.is_string() || codePoints(tag.get<std::string>()) > maxTagChars) {
                throw ApiError(400, "Field tags must be a list of texts");
            }
            tags.push_back(tag);
        }
    }
    change.tagsJson = tags.dump();
    return change;
}

nlohmann::json scriptJson(const StoredScript& script)
{
    // Parsed with exceptions off, so stored text that is not valid JSON, or is valid but not an
    // array, is sent as an empty list instead of failing the pull.
    auto tags = nlohmann::json::parse(script.tagsJson, nullptr, false);
    if (!tags.is_array()) {
        tags = nlohmann::json::array();
    }
    nlohmann::json out = {{"id", script.id},
                          {"title", script.title},
                          {"body", script.body},
                          {"folder", script.folder},
                          {"tags", std::move(tags)},
                          {"createdAt", script.createdAt},
                          {"updatedAt", script.updatedAt},
                          {"version", script.version}};
    // deletedAt is present only when the stored script has one.
    if (script.deletedAt) {
        out["deletedAt"] = *script.deletedAt;
    }
    return out;
}

} // namespace

void addSyncRoutes(Router& router, ServiceContext& context)
{
    router.add("POST", "/api/sync/push", [&](const ApiRequest& request, const PathParams&) {
        const Account account = requireAccount(context, request);
        const JsonFields fields(request.body);
        const std::string deviceName = fields.optionalText("deviceName", 200);
        const nlohmann::json* list = fields.find("changes");
        if (!list || !list->is_array()) {
            throw ApiError(400, "Missing field: changes");
        }
        // A push longer than maxChangesPerPush (500 by default) is refused as a whole, with the
        // limit in the message.
        if (list->size() > context.limits.maxChangesPerPush) {
            throw ApiError(400, "Too many changes in one push (at most " +
                                    std::to_string(context.limits.maxChangesPerPush) + ")");
        }
        // Every change is read before any is stored: a bad one refuses the whole push.
        std::vector<ScriptChange> changes;
        changes.reserve(list->size());
        for (const auto& entry : *list) {
            changes.push_back(readChange(entry));
        }
        const auto results = context.sync.push(account.id, deviceName, changes, nowMs());
        nlohmann::json out = nlohmann::json::array();
        for (const ChangeResult& result : results) {
            // A change the store did not accept is reported as "conflict", still with the version
            // the store returned.
            out.push_back({{"id", result.id},
                           {"status", result.accepted ? "ok" : "conflict"},
                           {"version", result.version}});
        }
        return jsonResponse({{"results", std::move(out)}});
    });

    router.add("GET", "/api/sync/pull", [&](const ApiRequest& request, const PathParams&) {
        const Account account = requireAccount(context, request);
        const std::string since = request.queryValue("since");
        std::int64_t cursor = 0;
        // An absent or empty since starts from 0. Otherwise the whole text must be a non-negative
        // integer, so "12a", "+5" and "-1" are all refused.
        if (!since.empty()) {
            const auto [end, ec] =
                std::from_chars(since.data(), since.data() + since.size(), cursor);
            if (ec != std::errc() || end != since.data() + since.size() || cursor < 0) {
                throw ApiError(400, "Invalid cursor");
            }
        }
        // The store bounds the page both by count (100 by default) and by bytes (8u << 20, i.e. 8
        // MiB).
        const PullPage page = context.sync.pull(account.id, cursor, context.limits.pullPageSize,
                                                context.limits.pullPageBytes);
        nlohmann::json scripts = nlohmann::json::array();
        for (const StoredScript& script : page.scripts) {
            scripts.push_back(scriptJson(script));
        }
        return jsonResponse(
            {{"scripts", std::move(scripts)}, {"cursor", page.cursor}, {"more", page.more}});
    });
}

} // namespace tellwave::server
