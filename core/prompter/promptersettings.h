#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwave {

/// The keys of one reading action, as stored in `buttonMap`.
struct ButtonBinding {
    std::string action; ///< "toggle", "next", "prev", "faster", "slower" or "top"
    std::vector<std::string> keys;

    bool operator==(const ButtonBinding&) const = default;
};

/// Actions in the order shown and searched.
using ButtonMap = std::vector<ButtonBinding>;

/// A prompter device's reading settings, kept in `tellwave.tab.settings`.
struct PrompterSettings {
    std::string language = "en-GB";
    std::string accent = "Northern England";
    bool waitOnPause = true;
    int defaultWpm = 150;
    std::string defaultFont = "atkinson";
    int defaultSize = 46;
    int phoneSize = 30;
    int widthPct = 80;
    bool mirror = false;
    bool flip = false;
    std::string mode = "voice";
    ButtonMap buttonMap;
    std::optional<std::string> remoteName;

    PrompterSettings();
    bool operator==(const PrompterSettings&) const = default;
};

[[nodiscard]] ButtonMap defaultButtonMap();
/// The label of an action ("Play / pause", …).
[[nodiscard]] std::string actionLabel(std::string_view action);

/// The stored record laid over the defaults; a field of the wrong type reads as its default.
[[nodiscard]] PrompterSettings readSettings(const nlohmann::json& stored);
[[nodiscard]] nlohmann::json settingsToJson(const PrompterSettings& settings);
/// What to store for a change: the defaults, laid over by the stored record, laid over by the
/// change. Shallow: a field of the change replaces the whole field.
[[nodiscard]] nlohmann::json changedSettings(const nlohmann::json& stored,
                                             const nlohmann::json& change);

struct Language {
    std::string code;
    std::string label;
};
[[nodiscard]] const std::vector<Language>& languages();
[[nodiscard]] std::vector<std::string> accentsFor(std::string_view language);
/// The accent the settings show: the stored one when the language offers it, else the first.
[[nodiscard]] std::string shownAccent(std::string_view language, std::string_view accent);

/// " " as "SPACE", arrows as arrows, "Enter" "↵", page keys "PG DN" / "PG UP", others in
/// capitals.
[[nodiscard]] std::string keyLabel(std::string_view key);
/// Several keys joined by " / ".
[[nodiscard]] std::string keysLabel(const std::vector<std::string>& keys);
/// The action a key press means: the key as pressed or in lower case, first action first.
[[nodiscard]] std::optional<std::string> actionForKey(const ButtonMap& map, std::string_view key);
/// `key` taken from every action and made the only key of `action`.
[[nodiscard]] ButtonMap remapped(const ButtonMap& map, std::string_view action,
                                 std::string_view key);

/// The mic check's result.
struct MicVerdict {
    std::string text;
    bool good = false;

    bool operator==(const MicVerdict&) const = default;
};
/// After the check ran its time: `heardAny` whether any level above 0 came, `peak` the highest.
[[nodiscard]] MicVerdict micVerdict(bool heardAny, double peak);
/// The level bar in whole percent of a level from 0 to 1, on a log scale.
[[nodiscard]] int meterPercent(double level);

// A desktop program has no browser to grant the microphone: the system's settings do.
inline constexpr std::string_view kMicNotAllowed =
    "Tellwave isn’t allowed to use the mic. Allow it in your system’s sound or privacy settings.";
inline constexpr std::string_view kMicDisconnected = "The mic disconnected during the check.";

} // namespace tellwave
