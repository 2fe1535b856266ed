/*
 * Platform tests over PlatformInfo: a native bridge marks mobile, and the identification text with
 * touch points tells iPad from Mac.
 */
#include "system/platform.h"

namespace tellwave {

bool isNativeMobile(const PlatformInfo& info)
{
    return info.nativeBridgePlatform.has_value();
}

std::string platformName(const PlatformInfo& info)
{
    return info.nativeBridgePlatform.value_or("web");
}

bool isIPad(const PlatformInfo& info)
{
    const std::string& agent = info.userAgent;
    // A Macintosh identification with more than one touch point counts as an iPad, so isMacDesktop
    // is then false.
    return agent.find("iPad") != std::string::npos ||
           (agent.find("Macintosh") != std::string::npos && info.maxTouchPoints > 1);
}

bool isMacDesktop(const PlatformInfo& info)
{
    const std::string& agent = info.userAgent;
    const bool mac =
        agent.find("Macintosh") != std::string::npos || agent.find("Mac OS X") != std::string::npos;
    return mac && !isIPad(info);
}

} // namespace tellwave
