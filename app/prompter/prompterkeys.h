#pragma once

#include "scripts/scriptskeys.h"
#include "store/storekey.h"

// The prompter device's keys in the local store.

namespace tellwave::prompterkeys {

inline const StoreKey& kSettings = scriptskeys::kPrompterSettings;
inline const StoreKey kMic{"tellwave.tab.mic", "unknown"};
inline const StoreKey kTake{"tellwave.take", nullptr};
inline const StoreKey& kScripts = scriptskeys::kPrompterScripts;
/// The desk's own list, which a prompter window opened by "Prompt here" reads instead.
inline const StoreKey& kDeskScripts = scriptskeys::kDeskScripts;
inline const StoreKey kSeeded{"tellwave.tab.seeded", false};

} // namespace tellwave::prompterkeys
