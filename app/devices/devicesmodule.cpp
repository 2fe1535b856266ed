#include "devices/devicesmodule.h"

#include "shell/screencatalog.h"

namespace tellwave {

void DevicesModule::registerScreens(ScreenCatalog& screens)
{
    // Shown on the shell's placeholder until this feature draws its own screens.
    screens.addComingSoon(Screen::LiveControl,
                          {QStringLiteral("Live control"),
                           QStringLiteral("Start and steer the prompter on a paired tablet from "
                                          "your desk. Until then, read from a prompter window "
                                          "on this computer.")});
    screens.addComingSoon(Screen::PrompterPair,
                          {QStringLiteral("Pair with your desk"),
                           QStringLiteral("Pairing this prompter with your desk is on its way. "
                                          "Until then, your scripts are in the list on the "
                                          "prompter's home.")});
}

} // namespace tellwave
