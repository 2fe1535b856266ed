#pragma once

// Windows of their own stores on one program's channel, for the device tests.
#include "../account/accountrig.h"
#include "devices/devicelinks.h"
#include "link/linkchannelhub.h"
#include "link/linkidentity.h"
#include "link/linkkeys.h"
#include "link/trustlists.h"
#include "link/windowlink.h"
#include "scripts/scriptlibrary.h"
#include "scripts/scriptskeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace tellwave::testing {

inline constexpr const char* kProgramAgent = "Mozilla/5.0 (X11; Linux) Tellwave/1.0.0";

/// The program's channel between windows, delivering on the event loop.
inline std::shared_ptr<LinkChannelHub> makeChannelHub()
{
    return std::make_shared<LinkChannelHub>(
        [](std::function<void()> task) {
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
        },
        nullptr);
}

/// A window of its own store on the program's shared channel, signed out.
struct DeviceWindow {
    /// `adjust` changes the setup before the links are made (a real service's origin and token).
    DeviceWindow(std::shared_ptr<LinkChannelHub> hub, const char* agent,
                 const std::function<void(DeviceLinks::Setup&)>& adjust = {})
        : store(stores.hub->openWindow())
    {
        DeviceLinks::Setup setup;
        setup.store = store;
        setup.platform.userAgent = agent;
        setup.channels = std::move(hub);
        setup.library = std::make_shared<ScriptLibrary>(ScriptLibrary::Setup{store});
        setup.token = [] { return std::string(); };
        setup.apiOrigin = QStringLiteral("http://127.0.0.1:9");
        if (adjust) {
            adjust(setup);
        }
        library = setup.library;
        links = std::make_unique<DeviceLinks>(std::move(setup));
    }

    MemoryStores stores;
    std::shared_ptr<LocalStore> store;
    std::shared_ptr<ScriptLibrary> library;
    std::unique_ptr<DeviceLinks> links;
};

/// Both trust lists written as a finished pairing leaves them; returns the device's id.
inline std::string pairDirectly(DeviceWindow& desk, DeviceWindow& device)
{
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    const nlohmann::json identity = deviceIdentityToJson(device.links->deviceIdentity());
    const nlohmann::json records = desk.store->readStored(scriptskeys::kDeskDevices);
    desk.store->writeStored(scriptskeys::kDeskDevices,
                            addOrRefreshDevice(records, identity, now).value_or(records));
    const std::string deskId = desk.links->deskLink().bus().selfId();
    device.store->writeStored(linkkeys::kTabPairing, pairingToJson({deskId, "Linux PC", 0}));
    return device.links->prompterLink().bus().selfId();
}

} // namespace tellwave::testing
