#pragma once

#include "library/script.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The sync's stored state: the outbox (`tellwave.cloud.outbox`, script id → queued change) and
// the meta (`tellwave.cloud.meta`, whose account this device holds and how far it has pulled).
// Every function takes the stored value and returns the value to store, so the caller can apply
// it inside the store's read-modify-write and another window's change in between is kept.

namespace tellwave::sync {

struct OutboxEntry {
    bool deleted = false;
    /// The account version the change was based on.
    std::int64_t baseVersion = 0;

    bool operator==(const OutboxEntry&) const = default;
};

/// The entry for `id`, read leniently; none when there is no entry (or the outbox is not a map).
[[nodiscard]] std::optional<OutboxEntry> outboxEntry(const nlohmann::json& outbox,
                                                     const std::string& id);
[[nodiscard]] nlohmann::json outboxEntryToJson(const OutboxEntry& entry);

/// A save: the entry becomes an edit, keeping the base version of an entry already there.
[[nodiscard]] nlohmann::json markChanged(const nlohmann::json& outbox, const std::string& id);
/// A deletion: queued with the record's version when it has one; a record never synced has
/// nothing on the account, so it only loses its entry.
[[nodiscard]] nlohmann::json markDeleted(const nlohmann::json& outbox, const Script& script);

/// The number of changes waiting.
[[nodiscard]] std::size_t waitingCount(const nlohmann::json& outbox);

struct SyncMeta {
    std::string userId;
    std::int64_t cursor = 0;

    bool operator==(const SyncMeta&) const = default;
};

[[nodiscard]] std::optional<SyncMeta> readMeta(const nlohmann::json& value);
[[nodiscard]] nlohmann::json metaToJson(const SyncMeta& meta);

/// The desk list with every record's `version` set to 0, and an outbox with an edit at base 0
/// for each of them (queued deletions are dropped): the device starts over for a new account.
struct StartOver {
    nlohmann::json scripts;
    nlohmann::json outbox;
};
[[nodiscard]] StartOver startOver(const nlohmann::json& deskScripts);

} // namespace tellwave::sync
