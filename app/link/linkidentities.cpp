/*
 * Gives this machine its desk and device identities. Each is read from the local store and, when
 * the stored value is not accepted, made with a fresh id and written back, so later calls return
 * the same id. Device detection from the user agent, optional screen size and iPad flag supplies
 * the default names and kind.
 */
#include "link/linkidentities.h"

#include "link/linkkeys.h"
#include "store/localstore.h"
#include "system/platform.h"
#include "system/systemclock.h"
#include "util/version.h"

#include <utility>

namespace tellwave {

LinkIdentities::LinkIdentities(LocalStore& store, const PlatformInfo& platform,
                               std::function<std::string()> newId)
    : m_store(store)
    , m_userAgent(platform.userAgent)
    , m_iPad(isIPad(platform))
    , m_newId(newId ? std::move(newId) : [] { return tellwave::newId(); })
{}

DeviceDetection LinkIdentities::detect(std::optional<ScreenSize> screen) const
{
    return detectDevice(m_userAgent, screen, m_iPad);
}

DeskIdentity LinkIdentities::desk()
{
    // The desk name is detected without a screen size.
    const std::string defaultName = detect(std::nullopt).deskName;
    if (auto stored = readDeskIdentity(m_store.readStored(linkkeys::kDeskSelf), defaultName)) {
        return *stored;
    }
    DeskIdentity made{m_newId(), defaultName};
    m_store.writeStored(linkkeys::kDeskSelf, deskIdentityToJson(made));
    return made;
}

DeviceIdentity LinkIdentities::device(std::optional<ScreenSize> screen)
{
    const DeviceDetection detected = detect(screen);
    // The current detection and app version go to the reader, which decides whether the stored
    // record still holds.
    if (auto stored =
            readDeviceIdentity(m_store.readStored(linkkeys::kTabDevice), detected, appVersion)) {
        return *stored;
    }
    DeviceIdentity made = newDeviceIdentity(m_newId(), detected, appVersion);
    m_store.writeStored(linkkeys::kTabDevice, deviceIdentityToJson(made));
    return made;
}

DeviceIdentity LinkIdentities::renameDevice(const std::string& name,
                                            std::optional<ScreenSize> screen)
{
    // Renaming goes through device(), so a rename before first use still creates and stores an id.
    DeviceIdentity identity = device(screen);
    identity.name = name;
    m_store.writeStored(linkkeys::kTabDevice, deviceIdentityToJson(identity));
    return identity;
}

} // namespace tellwave
