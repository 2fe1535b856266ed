#pragma once

#include "store/storekey.h"

// The scripts' keys in the local store.

namespace tellwave::scriptskeys {

inline const StoreKey kDeskScripts{"tellwave.desk.scripts", nlohmann::json::array()};
inline const StoreKey kDeskFolders{"tellwave.desk.folders", nlohmann::json::array()};
inline const StoreKey kDeskDeleted{"tellwave.desk.deleted", nlohmann::json::array()};
inline constexpr int kDefaultWpm = 150;
inline const StoreKey kDeskWpm{"tellwave.desk.wpm", kDefaultWpm};
inline const StoreKey kDeskView{"tellwave.desk.view", "grid"};
/// The folder files were last imported from on this computer.
inline const StoreKey kImportFolder{"tellwave.desk.importFolder", nullptr};
/// The prompter's own list, which a quick new script joins as it joins the desk's.
inline const StoreKey kPrompterScripts{"tellwave.tab.scripts", nlohmann::json::array()};
/// The prompter's reading settings, whose language the editor's spell checking follows.
inline const StoreKey kPrompterSettings{"tellwave.tab.settings", nlohmann::json::object()};
/// Words the user added to the spelling dictionary, in the order added.
inline const StoreKey kAddedWords{"tellwave.desk.addedWords", nlohmann::json::array()};
/// The paired devices, kept by pairing; the library reads it to reach the connected ones.
inline const StoreKey kDeskDevices{"tellwave.desk.devices", nlohmann::json::array()};

} // namespace tellwave::scriptskeys
