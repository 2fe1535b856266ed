#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tellwave {

/// A screen's size in logical pixels.
struct ScreenSize {
    int width = 0;
    int height = 0;
};

/// What a device is, told from its identification text (the user-agent), its screen and
/// whether it is an iPad.
struct DeviceDetection {
    std::string kind;       ///< "phone" or "tablet"
    std::string model;      ///< shown beside the device's name on the desk
    std::string deviceName; ///< the name a new device identity starts with
    std::string deskName;   ///< the name a new desk identity starts with
};

/// `screen` is none where there is no screen at all. The desktop program (its identification
/// names Tellwave rather than a browser) is modelled as the computer it runs on ("Linux PC").
[[nodiscard]] DeviceDetection detectDevice(std::string_view userAgent,
                                           std::optional<ScreenSize> screen, bool isIPad);

/// `tellwave.desk.self`: who the desk is to its devices.
struct DeskIdentity {
    std::string id;
    std::string name;

    bool operator==(const DeskIdentity&) const = default;
};

/// `tellwave.tab.device`: who a prompter device is to its desk.
struct DeviceIdentity {
    std::string id;
    std::string name;
    std::string kind;
    std::string model;
    std::string appVersion;

    bool operator==(const DeviceIdentity&) const = default;
};

/// The stored desk identity, or none when the value has no usable id (it is then made anew). A
/// missing or empty name reads as `defaultName`.
[[nodiscard]] std::optional<DeskIdentity> readDeskIdentity(const nlohmann::json& stored,
                                                           std::string_view defaultName);
[[nodiscard]] nlohmann::json deskIdentityToJson(const DeskIdentity& identity);

/// The stored device identity as every later read returns it: `kind` detected afresh and the
/// program's `appVersion`, the stored copy left as it is. None when it has no usable id.
[[nodiscard]] std::optional<DeviceIdentity> readDeviceIdentity(const nlohmann::json& stored,
                                                               const DeviceDetection& detected,
                                                               std::string_view appVersion);
/// A first identity: a new id, the detected defaults.
[[nodiscard]] DeviceIdentity newDeviceIdentity(std::string id, const DeviceDetection& detected,
                                               std::string_view appVersion);
[[nodiscard]] nlohmann::json deviceIdentityToJson(const DeviceIdentity& identity);

} // namespace tellwave
