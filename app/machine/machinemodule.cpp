#include "machine/machinemodule.h"

#include "shell/screencatalog.h"

namespace tellwave {

void MachineModule::registerScreens(ScreenCatalog& screens)
{
    // Shown on the shell's placeholder until this feature draws its own screens.
    const ScreenCatalog::ComingSoon words{
        QStringLiteral("Content Machine"),
        QStringLiteral("Research sourced facts and ideas with your own Claude key, plan your "
                       "content and write packs to your Documents folder. It opens in a coming "
                       "release.")};
    for (const Screen screen :
         {Screen::MachineHome, Screen::BriefPage, Screen::DiscoverPage, Screen::PlanPage}) {
        screens.addComingSoon(screen, words);
    }
    const ScreenCatalog::ComingSoon packs{
        QStringLiteral("AI voices & podcasts"),
        QStringLiteral("Have a script read aloud by AI voices or made into a podcast, in a pack "
                       "written to your Documents folder. It opens in a coming release.")};
    for (const Screen screen : {Screen::PacksPage, Screen::PackPage}) {
        screens.addComingSoon(screen, packs);
    }
}

} // namespace tellwave
