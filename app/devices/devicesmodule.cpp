#include "devices/devicesmodule.h"

#include "shell/screencatalog.h"

namespace tellwave {

void DevicesModule::registerScreens(ScreenCatalog& screens)
{
    // Drawn by the shell's placeholder until this feature draws its own.
    for (const Screen screen : {Screen::LiveControl, Screen::PrompterPair}) {
        screens.add(screen, ScreenCatalog::placeholder());
    }
}

} // namespace tellwave
