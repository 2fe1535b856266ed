/*
 * Turns a window's sync state and its count of waiting changes into the account status text and
 * the status dots for the desk and the prompter. Each function reads only its arguments.
 */
#include "account/syncstatus.h"

namespace tellwave {

namespace {

constexpr std::int64_t kMinuteMs = 60000;

} // namespace

std::string syncStatusText(const SyncStatus& status, std::size_t waiting, std::int64_t nowMs)
{
    switch (status.state) {
    case SyncStatus::State::syncing:
        return "Syncing…";
    case SyncStatus::State::offline:
        return waiting > 0 ? "Offline · changes saved here" : "Offline";
    case SyncStatus::State::error:
        return "Sync problem · retrying";
    case SyncStatus::State::idle:
        break;
    }
    if (waiting > 0) {
        return "Waiting to sync";
    }
    if (!status.lastSyncedAt) {
        return "Not synced yet";
    }
    // Whole minutes, rounded down: an age of 150000 ms gives "Synced · 2m ago". Any age under one
    // minute gives "just now", including a negative one when nowMs is behind lastSyncedAt.
    const std::int64_t age = nowMs - *status.lastSyncedAt;
    if (age < kMinuteMs) {
        return "Synced · just now";
    }
    return "Synced · " + std::to_string(age / kMinuteMs) + "m ago";
}

AccountDot deskAccountDot(const SyncStatus& status, std::size_t waiting)
{
    if (status.state == SyncStatus::State::idle && waiting == 0) {
        return AccountDot::online;
    }
    if (status.state == SyncStatus::State::offline || status.state == SyncStatus::State::error) {
        return AccountDot::reconnecting;
    }
    // Syncing, or idle with changes still waiting, lands here as offline.
    return AccountDot::offline;
}

AccountDot prompterAccountDot(const SyncStatus& status)
{
    switch (status.state) {
    case SyncStatus::State::idle:
        return AccountDot::online;
    case SyncStatus::State::syncing:
        return AccountDot::offline;
    case SyncStatus::State::offline:
    case SyncStatus::State::error:
        break;
    }
    return AccountDot::reconnecting;
}

} // namespace tellwave
