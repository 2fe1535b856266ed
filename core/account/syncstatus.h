#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tellwave {

/// What a window knows of its script sync, for the screens that show the account.
struct SyncStatus {
    enum class State { idle, syncing, offline, error };
    State state = State::idle;
    std::optional<std::int64_t> lastSyncedAt;
    std::optional<std::string> error;

    bool operator==(const SyncStatus&) const = default;
};

/// "Syncing…", "Offline · changes saved here", "Waiting to sync", "Synced · 3m ago", …
[[nodiscard]] std::string syncStatusText(const SyncStatus& status, std::size_t waiting,
                                         std::int64_t nowMs);

/// The account's status dot on the desk.
enum class AccountDot { online, reconnecting, offline };
/// Online when idle with nothing waiting, reconnecting when offline or in error, else offline.
[[nodiscard]] AccountDot deskAccountDot(const SyncStatus& status, std::size_t waiting);
/// On the prompter home: online (green) when idle, offline (grey) while syncing, else
/// reconnecting (amber).
[[nodiscard]] AccountDot prompterAccountDot(const SyncStatus& status);

} // namespace tellwave
