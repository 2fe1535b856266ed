/*
 * Describes the running desktop: a browser-style identification naming the operating system family
 * and app version, plus touch support read from Qt's input devices.
 */
#include "system/desktopplatform.h"

#include "util/version.h"

#include <QInputDevice>
#include <QPointingDevice>
#include <QSysInfo>

#include <algorithm>

namespace tellwave {

PlatformInfo desktopPlatform()
{
    PlatformInfo info;
    const QString os = QSysInfo::productType();
    const std::string system = os == QLatin1String("macos")     ? "Macintosh; Intel Mac OS X"
                               : os == QLatin1String("windows") ? "Windows NT"
                                                                : "X11; Linux";
    info.userAgent = "Mozilla/5.0 (" + system + ") Tellwave/" + std::string(appVersion);
    bool hasMouse = false;
    for (const QInputDevice* device : QInputDevice::devices()) {
        const auto* pointing = qobject_cast<const QPointingDevice*>(device);
        if (!pointing) {
            continue;
        }
        if (device->type() == QInputDevice::DeviceType::TouchScreen) {
            info.maxTouchPoints = std::max(info.maxTouchPoints, pointing->maximumPoints());
        } else if (device->type() == QInputDevice::DeviceType::Mouse ||
                   device->type() == QInputDevice::DeviceType::TouchPad) {
            hasMouse = true;
        }
    }
    // A touch screen is the main pointer only when no mouse or touchpad exists. One 10-point touch
    // screen alone gives maxTouchPoints 10 and coarsePointer true; adding a touchpad keeps 10 but
    // makes it false.
    info.coarsePointer = info.maxTouchPoints > 0 && !hasMouse;
    return info;
}

} // namespace tellwave
