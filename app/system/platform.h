#pragma once

#include <optional>
#include <string>

namespace tellwave {

/// What the platform tests look at. The desktop program fills it from the operating system; a
/// native mobile shell announces itself with `nativeBridgePlatform` ("ios" or "android").
struct PlatformInfo {
    std::string userAgent;
    int maxTouchPoints = 0;
    std::optional<std::string> nativeBridgePlatform;
    /// The primary pointer is a touch screen rather than a mouse or trackpad.
    bool coarsePointer = false;

    bool operator==(const PlatformInfo&) const = default;
};

[[nodiscard]] bool isNativeMobile(const PlatformInfo& info);
/// The bridge's platform name, or "web" without a bridge (the desktop window).
[[nodiscard]] std::string platformName(const PlatformInfo& info);
[[nodiscard]] bool isIPad(const PlatformInfo& info);
/// Shortcut hints show "⌘" here and "Ctrl " elsewhere.
[[nodiscard]] bool isMacDesktop(const PlatformInfo& info);

} // namespace tellwave
