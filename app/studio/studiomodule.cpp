#include "studio/studiomodule.h"

#include "shell/screencatalog.h"

namespace tellwave {

void StudioModule::registerScreens(ScreenCatalog& screens)
{
    // Drawn by the shell's placeholder until this feature draws its own.
    for (const Screen screen : {Screen::StudioHome, Screen::OpenTake, Screen::TakeEditor}) {
        screens.add(screen, ScreenCatalog::placeholder());
    }
}

} // namespace tellwave
