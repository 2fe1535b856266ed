#include "account/accountmodule.h"

#include "shell/screencatalog.h"

namespace tellwave {

void AccountModule::registerScreens(ScreenCatalog& screens)
{
    // Drawn by the shell's placeholder until this feature draws its own.
    for (const Screen screen : {Screen::Handoff}) {
        screens.add(screen, ScreenCatalog::placeholder());
    }
}

} // namespace tellwave
