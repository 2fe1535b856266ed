/*
 * Reads, writes and merges a prompter's stored settings as JSON, and supplies the lookups and
 * labels the settings screen needs. readSettings starts from the defaults and takes each known
 * field only when its JSON type matches. settingsToJson writes every field back, and
 * changedSettings lays the stored and changed records over the default JSON. kActions fixes the
 * actions' order and labels for both readButtonMap and actionLabel. The key helpers map presses to
 * actions, remap keys and label them, and the mic helpers turn levels into a verdict and a meter
 * percent.
 */
#include "prompter/promptersettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace tellwave {

namespace {

using Json = nlohmann::json;

struct ActionInfo {
    std::string_view action;
    std::string_view label;
};

// This order is the order of every button map read from storage, and so the order in which
// actionForKey searches.
constexpr ActionInfo kActions[] = {
    {"toggle", "Play / pause"}, {"next", "Next paragraph"}, {"prev", "Previous paragraph"},
    {"faster", "Faster"},       {"slower", "Slower"},       {"top", "Back to top (hold)"},
};

// A missing field or one of the wrong JSON type keeps the default. Ints are read as a double and
// rounded, so a stored 46.6 becomes 47, and any other T is read as a string.
template <typename T> void readField(const Json& stored, const char* name, T& field)
{
    const auto found = stored.find(name);
    if (found == stored.end()) {
        return;
    }
    if constexpr (std::is_same_v<T, bool>) {
        if (found->is_boolean()) {
            field = found->get<bool>();
        }
    } else if constexpr (std::is_same_v<T, int>) {
        if (found->is_number()) {
            field = static_cast<int>(std::lround(found->get<double>()));
        }
    } else {
        if (found->is_string()) {
            field = found->get<std::string>();
        }
    }
}

// Yields every action in kActions order; an action that is missing or not an array gets no keys,
// non-string entries are dropped, and unknown action names are ignored.
ButtonMap readButtonMap(const Json& value)
{
    ButtonMap map;
    for (const ActionInfo& info : kActions) {
        ButtonBinding binding{std::string(info.action), {}};
        const auto keys = value.find(info.action);
        if (keys != value.end() && keys->is_array()) {
            for (const Json& key : *keys) {
                if (key.is_string()) {
                    binding.keys.push_back(key.get<std::string>());
                }
            }
        }
        map.push_back(std::move(binding));
    }
    return map;
}

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

PrompterSettings::PrompterSettings()
    : buttonMap(defaultButtonMap())
{}

ButtonMap defaultButtonMap()
{
    return {{"toggle", {"a", " "}},  {"next", {"ArrowRight"}},  {"prev", {"ArrowLeft"}},
            {"faster", {"ArrowUp"}}, {"slower", {"ArrowDown"}}, {"top", {"b"}}};
}

std::string actionLabel(std::string_view action)
{
    for (const ActionInfo& info : kActions) {
        if (info.action == action) {
            return std::string(info.label);
        }
    }
    // An unknown action is shown as its own name.
    return std::string(action);
}

PrompterSettings readSettings(const Json& stored)
{
    PrompterSettings settings;
    // Anything but a JSON object, null included, gives the defaults.
    if (!stored.is_object()) {
        return settings;
    }
    readField(stored, "language", settings.language);
    readField(stored, "accent", settings.accent);
    readField(stored, "waitOnPause", settings.waitOnPause);
    readField(stored, "defaultWpm", settings.defaultWpm);
    readField(stored, "defaultFont", settings.defaultFont);
    readField(stored, "defaultSize", settings.defaultSize);
    readField(stored, "phoneSize", settings.phoneSize);
    readField(stored, "widthPct", settings.widthPct);
    readField(stored, "mirror", settings.mirror);
    readField(stored, "flip", settings.flip);
    readField(stored, "mode", settings.mode);
    const auto map = stored.find("buttonMap");
    // A stored map replaces the default map as a whole, so an action absent from it ends with no
    // keys rather than its default ones.
    if (map != stored.end() && map->is_object()) {
        settings.buttonMap = readButtonMap(*map);
    }
    const auto remote = stored.find("remoteName");
    if (remote != stored.end() && remote->is_string()) {
        settings.remoteName = remote->get<std::string>();
    }
    return settings;
}

Json settingsToJson(const PrompterSettings& settings)
{
    Json map = Json::object();
    for (const ButtonBinding& binding : settings.buttonMap) {
        map[binding.action] = binding.keys;
    }
    Json json = {
        {"language", settings.language},
        {"accent", settings.accent},
        {"waitOnPause", settings.waitOnPause},
        {"defaultWpm", settings.defaultWpm},
        {"defaultFont", settings.defaultFont},
        {"defaultSize", settings.defaultSize},
        {"phoneSize", settings.phoneSize},
        {"widthPct", settings.widthPct},
        {"mirror", settings.mirror},
        {"flip", settings.flip},
        {"mode", settings.mode},
        {"buttonMap", std::move(map)},
    };
    // remoteName is written only when set, so readSettings reads an absent one back as empty.
    if (settings.remoteName) {
        json["remoteName"] = *settings.remoteName;
    }
    return json;
}

Json changedSettings(const Json& stored, const Json& change)
{
    // Starting from the full default record gives the result every field, and keys outside the
    // settings pass through. Example: a change of {"buttonMap": {"next": ["n"]}} replaces the
    // whole map, so reading it back leaves every other action without keys.
    Json next = settingsToJson(PrompterSettings{});
    for (const Json* layer : {&stored, &change}) {
        if (!layer->is_object()) {
            continue;
        }
        for (const auto& [key, value] : layer->items()) {
            next[key] = value;
        }
    }
    return next;
}

const std::vector<Language>& languages()
{
    static const std::vector<Language> list = {
        {"en-GB", "English (UK)"},
        {"en-US", "English (US)"},
        {"en-AU", "English (Australia)"},
        {"en-IE", "English (Ireland)"},
        {"en-IN", "English (India)"},
        {"fr-FR", "Français"},
        {"de-DE", "Deutsch"},
        {"es-ES", "Español"},
    };
    return list;
}

std::vector<std::string> accentsFor(std::string_view language)
{
    // Languages other than en-GB and en-US, unknown codes included, offer only "Standard".
    if (language == "en-GB") {
        return {"Southern England", "Northern England", "Scottish", "Welsh", "Northern Irish"};
    }
    if (language == "en-US") {
        return {"General American", "Southern US", "New York"};
    }
    return {"Standard"};
}

std::string shownAccent(std::string_view language, std::string_view accent)
{
    const std::vector<std::string> accents = accentsFor(language);
    const bool offered = std::find(accents.begin(), accents.end(), accent) != accents.end();
    // Each branch of accentsFor returns at least one accent, so front() always has an element.
    return offered ? std::string(accent) : accents.front();
}

std::string keyLabel(std::string_view key)
{
    static const std::pair<std::string_view, std::string_view> names[] = {
        {" ", "SPACE"},     {"ArrowRight", "→"}, {"ArrowLeft", "←"},    {"ArrowUp", "↑"},
        {"ArrowDown", "↓"}, {"Enter", "↵"},      {"PageDown", "PG DN"}, {"PageUp", "PG UP"},
    };
    // Names match exactly, case included; other keys are uppercased byte by byte, so "a" shows as
    // "A".
    for (const auto& [name, label] : names) {
        if (key == name) {
            return std::string(label);
        }
    }
    std::string upper(key);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

std::string keysLabel(const std::vector<std::string>& keys)
{
    std::string label;
    for (const std::string& key : keys) {
        if (!label.empty()) {
            label += " / ";
        }
        label += keyLabel(key);
    }
    return label;
}

std::optional<std::string> actionForKey(const ButtonMap& map, std::string_view key)
{
    // Trying the key as pressed and lowercased lets "A" find a binding stored as "a", while a
    // binding stored in capitals matches only that exact press; the first binding in map order
    // wins.
    const std::string lower = lowerAscii(key);
    for (const ButtonBinding& binding : map) {
        for (const std::string& bound : binding.keys) {
            if (bound == key || bound == lower) {
                return binding.action;
            }
        }
    }
    return std::nullopt;
}

ButtonMap remapped(const ButtonMap& map, std::string_view action, std::string_view key)
{
    ButtonMap next = map;
    for (ButtonBinding& binding : next) {
        // Erasing the key from every action leaves it bound to at most one action. Example:
        // remapping "a" to "next" leaves toggle with " " and next with just "a".
        std::erase(binding.keys, key);
        if (binding.action == action) {
            binding.keys = {std::string(key)};
        }
    }
    return next;
}

MicVerdict micVerdict(bool heardAny, double peak)
{
    // The thresholds are on a peak from 0 to 1: below 0.015 fails, up to 0.04 passes as quiet, and
    // above 0.6 passes as loud.
    if (!heardAny) {
        return {"No sound at all. Is the mic muted or unplugged?", false};
    }
    if (peak < 0.015) {
        return {"Very quiet. Move closer, or pick a different mic in your device settings.", false};
    }
    if (peak < 0.04) {
        return {"A bit quiet, but it should work. Closer is better.", true};
    }
    if (peak > 0.6) {
        return {"Very loud. Move back a little if words come out distorted.", true};
    }
    return {"Sounds good. Voice tracking will hear you clearly.", true};
}

int meterPercent(double level)
{
    // Maps 0 to 0 and 1 to 100: level 0.1 gives log10(7)/log10(61), about 47. Negative levels
    // count as 0, and levels above 1 are capped at 100.
    const double scaled = std::log10(1 + 60 * std::max(level, 0.0)) / std::log10(61.0) * 100;
    return std::min(100, static_cast<int>(std::lround(scaled)));
}

} // namespace tellwave
