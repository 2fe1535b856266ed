#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Pairing codes and what the pairing screens say about them, and how a prompter device keeps the
// scripts its desk mirrors to it.

namespace tellwave {

/// A local code lives five minutes.
inline constexpr std::int64_t kLocalCodeLifetime = 300000;
/// The device's own first-run sample, which a desk's first non-empty `sync` replaces.
inline constexpr std::string_view kDeviceSampleId = "tablet-sample";

/// Six digits, leading zeros kept, from 64 random bits.
[[nodiscard]] std::string localPairingCode(std::uint64_t random);
/// Exactly six decimal digits.
[[nodiscard]] bool isPairingCode(std::string_view text);
/// "004 512".
[[nodiscard]] std::string spacedPairingCode(std::string_view code);
/// "Pairing code 0 0 4 5 1 2", for screen readers.
[[nodiscard]] std::string spokenPairingCode(std::string_view code);
/// The address the QR code holds: the screens' origin, `/prompter/pair?code=` and the code.
[[nodiscard]] std::string pairingAddress(std::string_view origin, std::string_view code);
/// Minutes, a colon and two-digit seconds ("4:59") of the time left, never below 0:00.
[[nodiscard]] std::string codeTimeLeft(std::int64_t remainingMs);
/// "just now", "5m ago", "3h ago", "2d ago".
[[nodiscard]] std::string lastSeenText(std::int64_t lastSeen, std::int64_t now);

/// The prompter home's line for a paired device: "Synced from <desk> · <when>" while the desk is
/// connected, else "<desk> not connected · last synced <when>". `when` is "not yet" without a sync
/// and "just now" for a relative time of "Just now".
[[nodiscard]] std::string pairedStatusLine(std::string_view deskName, bool connected,
                                           std::string_view relativeLastSync);

/// The device's list after a desk's `sync`: the deleted ids (and the sample, when scripts come)
/// removed, then each script merged. Scripts written on the device survive unless listed.
[[nodiscard]] nlohmann::json applyDeskSync(const nlohmann::json& deviceScripts,
                                           const nlohmann::json& message);
/// One script from the desk: new ones go first; a stored copy as new or newer stays; an older
/// one is replaced where it is. A script without a text id changes nothing.
[[nodiscard]] nlohmann::json mergeDeskScript(const nlohmann::json& deviceScripts,
                                             const nlohmann::json& script);
[[nodiscard]] nlohmann::json removeDeviceScript(const nlohmann::json& deviceScripts,
                                                std::string_view id);

} // namespace tellwave
