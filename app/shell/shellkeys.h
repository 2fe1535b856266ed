#pragma once

#include "store/storekey.h"

// The shell's keys in the local store.

namespace tellwave::shellkeys {

/// "app" or "prompter": where `/` leads on this device.
inline const StoreKey kLastMode{"tellwave.lastMode", nullptr};
/// The developer panel's flags.
inline const StoreKey kDev{"tellwave.dev",
                           {{"panel", false}, {"webSpeech", false}, {"simulatedVoice", false}}};

} // namespace tellwave::shellkeys
