/*
 * Converts library scripts to and from their stored JSON form. `scriptFromJson` reads one object,
 * and each field falls back on its own through `stringField` or `integerField` when it is missing
 * or has another type. `scriptsFromJson` applies this to every object of an array. `scriptToJson`
 * writes the fields over an existing stored object, so the output keeps whatever other keys that
 * object had.
 */
#include "library/script.h"

#include <cmath>

namespace tellwave {

namespace {

std::string stringField(const nlohmann::json& object, const char* name, std::string fallback)
{
    const auto found = object.find(name);
    // A field that is present but not a string, such as a number or null, is treated like a
    // missing one.
    return found != object.end() && found->is_string() ? found->get<std::string>()
                                                       : std::move(fallback);
}

// Times written by other clients may arrive as doubles; anything unusable reads as absent.
std::optional<std::int64_t> integerField(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    if (found->is_number_integer()) {
        return found->get<std::int64_t>();
    }
    // Non-integer numbers are truncated toward zero, so 1.5 reads as 1. The limit of 9.2e18 lies
    // just below the largest int64 value, about 9.22e18, so the cast cannot overflow.
    const double value = found->get<double>();
    constexpr double limit = 9.2e18;
    if (!std::isfinite(value) || std::fabs(value) > limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

Script scriptFromJson(const nlohmann::json& value)
{
    Script script;
    if (!value.is_object()) {
        return script;
    }
    script.id = stringField(value, "id", "");
    script.title = stringField(value, "title", std::string(kUntitledScript));
    script.folder = stringField(value, "folder", "");
    script.body = stringField(value, "body", "");
    if (const auto tags = value.find("tags"); tags != value.end() && tags->is_array()) {
        for (const auto& tag : *tags) {
            if (tag.is_string()) {
                script.tags.push_back(tag.get<std::string>());
            }
        }
    }
    script.createdAt = integerField(value, "createdAt").value_or(0);
    // A record without a usable "updatedAt" takes its creation time.
    script.updatedAt = integerField(value, "updatedAt").value_or(script.createdAt);
    // Stays empty when absent or unusable. `scriptToJson` then erases the key rather than writing
    // a value.
    script.version = integerField(value, "version");
    return script;
}

nlohmann::json scriptToJson(const Script& script, nlohmann::json base)
{
    if (!base.is_object()) {
        base = nlohmann::json::object();
    }
    base["id"] = script.id;
    base["title"] = script.title;
    base["folder"] = script.folder;
    base["tags"] = script.tags;
    base["body"] = script.body;
    base["createdAt"] = script.createdAt;
    base["updatedAt"] = script.updatedAt;
    if (script.version) {
        base["version"] = *script.version;
    } else {
        // Erasing keeps a stale "version" that is still in `base` from surviving a save of a
        // script that has none.
        base.erase("version");
    }
    return base;
}

std::vector<Script> scriptsFromJson(const nlohmann::json& list)
{
    std::vector<Script> scripts;
    if (!list.is_array()) {
        return scripts;
    }
    scripts.reserve(list.size());
    for (const auto& entry : list) {
        if (entry.is_object()) {
            scripts.push_back(scriptFromJson(entry));
        }
    }
    return scripts;
}

std::string displayTitle(std::string_view title)
{
    return title.empty() ? std::string(kUntitledScript) : std::string(title);
}

} // namespace tellwave
