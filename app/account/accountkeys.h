#pragma once

#include "store/storekey.h"

// The account's keys in the local store.

namespace tellwave::accountkeys {

/// The stored sign-in: null when signed out, else `token` and `user`.
inline const StoreKey kAuth{"tellwave.auth", nullptr};
/// The sync's queue, one entry per change waiting to be pushed; the account's screens count it.
inline const StoreKey kCloudOutbox{"tellwave.cloud.outbox", nlohmann::json::object()};
/// Whose account this device's scripts belong to (`userId`) and how far its feed was pulled
/// (`cursor`); absent until the first run signed in.
inline const StoreKey kCloudMeta{"tellwave.cloud.meta", nullptr};

} // namespace tellwave::accountkeys
