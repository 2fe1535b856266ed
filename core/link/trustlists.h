#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The two trust lists the links accept peers from. Both are stored values that another window
// or another program may have written, so every reader is lenient: entries that are not records
// with a text `id` are skipped, and fields this program does not know are kept.

namespace tellwave {

/// A device record is refreshed at most this often when it connects or reports.
inline constexpr std::int64_t kDeviceTouchInterval = 30000;

/// The ids of the desk's device records (`tellwave.desk.devices`), newest pairing first.
[[nodiscard]] std::vector<std::string> pairedDeviceIds(const nlohmann::json& records);
[[nodiscard]] bool isPairedDevice(const nlohmann::json& records, std::string_view id);

/// The list with the device identity first as a record paired and seen now; other records
/// with its id dropped. Nothing when the identity has no usable id.
[[nodiscard]] std::optional<nlohmann::json>
addOrRefreshDevice(const nlohmann::json& records, const nlohmann::json& identity, std::int64_t now);
/// The list with the record's `lastSeen` set to now when it is more than 30 s old; nothing when
/// there is no such record or it is fresh enough (nothing to write).
[[nodiscard]] std::optional<nlohmann::json> touchDevice(const nlohmann::json& records,
                                                        std::string_view id, std::int64_t now);
/// The list without the device; nothing when it was not there.
[[nodiscard]] std::optional<nlohmann::json> removeDevice(const nlohmann::json& records,
                                                         std::string_view id);

/// `tellwave.tab.pairing`: the one desk a prompter device accepts.
struct PairingRecord {
    std::string deskId;
    std::string deskName;
    std::int64_t lastSync = 0;

    bool operator==(const PairingRecord&) const = default;
};

/// None for null, for anything that is not a record, and for a record without a desk id.
[[nodiscard]] std::optional<PairingRecord> readPairing(const nlohmann::json& stored);
[[nodiscard]] nlohmann::json pairingToJson(const PairingRecord& pairing);

} // namespace tellwave
