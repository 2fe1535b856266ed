#pragma once

#include "store/storekey.h"

// The link's keys in the local store. The desk's device records are the scripts' key
// `tellwave.desk.devices`, since the library mirrors to them.

namespace tellwave::linkkeys {

/// `id` and `name` of this desk, made on first use and kept for good.
inline const StoreKey kDeskSelf{"tellwave.desk.self", nullptr};
/// `id`, `name`, `kind`, `model`, `appVersion` of this prompter device.
inline const StoreKey kTabDevice{"tellwave.tab.device", nullptr};
/// The one desk this prompter device accepts: `deskId`, `deskName`, `lastSync`; null unpaired.
inline const StoreKey kTabPairing{"tellwave.tab.pairing", nullptr};

} // namespace tellwave::linkkeys
