#pragma once

#include <nlohmann/json.hpp>

// The prompter device's keys in the local store and the one fallback every reader passes.

namespace tellwave::prompterkeys {

inline constexpr const char* kSettings = "tellwave.tab.settings";
inline constexpr const char* kMic = "tellwave.tab.mic";
inline constexpr const char* kTake = "tellwave.take";
inline constexpr const char* kScripts = "tellwave.tab.scripts";
inline constexpr const char* kSeeded = "tellwave.tab.seeded";
inline constexpr const char* kPairing = "tellwave.tab.pairing";
inline constexpr const char* kDev = "tellwave.dev";

inline const nlohmann::json& settingsFallback()
{
    static const nlohmann::json value = nlohmann::json::object();
    return value;
}
inline const nlohmann::json& micFallback()
{
    static const nlohmann::json value = "unknown";
    return value;
}
inline const nlohmann::json& listFallback()
{
    static const nlohmann::json value = nlohmann::json::array();
    return value;
}

} // namespace tellwave::prompterkeys
