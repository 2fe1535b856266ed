#pragma once

#include "link/linkidentity.h"

#include <functional>
#include <optional>
#include <string>

namespace tellwave {

class LocalStore;
struct PlatformInfo;

/// This machine as the links see it: read from the store, made and stored on first use.
class LinkIdentities {
public:
    /// `newId` makes identifiers (the system's when absent).
    LinkIdentities(LocalStore& store, const PlatformInfo& platform,
                   std::function<std::string()> newId = nullptr);

    /// `tellwave.desk.self`.
    [[nodiscard]] DeskIdentity desk();
    /// `tellwave.tab.device`, its kind told from `screen` (none where there is none).
    [[nodiscard]] DeviceIdentity device(std::optional<ScreenSize> screen);
    /// Stores the device identity again with a new name.
    DeviceIdentity renameDevice(const std::string& name, std::optional<ScreenSize> screen);

private:
    [[nodiscard]] DeviceDetection detect(std::optional<ScreenSize> screen) const;

    LocalStore& m_store;
    std::string m_userAgent;
    bool m_iPad;
    std::function<std::string()> m_newId;
};

} // namespace tellwave
