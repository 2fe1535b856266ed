#pragma once

#include "store/storekey.h"

// The account's keys in the local store.

namespace tellwave::accountkeys {

/// The stored sign-in: null when signed out, else `token` and `user`.
inline const StoreKey kAuth{"tellwave.auth", nullptr};
/// The sync's queue, one entry per change waiting to be pushed; the account's screens count it.
inline const StoreKey kCloudOutbox{"tellwave.cloud.outbox", nlohmann::json::object()};

} // namespace tellwave::accountkeys
