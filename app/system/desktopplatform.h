#pragma once

#include "system/platform.h"

namespace tellwave {

/// The running desktop program as the platform tests see it: no native bridge, an identification
/// naming the operating system, and the touch screens Qt knows of. Needs a QGuiApplication.
[[nodiscard]] PlatformInfo desktopPlatform();

} // namespace tellwave
