#include "machine/machinemodule.h"

#include "shell/screencatalog.h"

namespace tellwave {

void MachineModule::registerScreens(ScreenCatalog& screens)
{
    // Drawn by the shell's placeholder until this feature draws its own.
    for (const Screen screen : {Screen::MachineHome, Screen::BriefPage, Screen::DiscoverPage,
                                Screen::PlanPage, Screen::PacksPage, Screen::PackPage}) {
        screens.add(screen, ScreenCatalog::placeholder());
    }
}

} // namespace tellwave
