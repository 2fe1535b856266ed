#include "studio/studiomodule.h"

#include "shell/screencatalog.h"

namespace tellwave {

void StudioModule::registerScreens(ScreenCatalog& screens)
{
    // Shown on the shell's placeholder until this feature draws its own screens.
    const ScreenCatalog::ComingSoon words{
        QStringLiteral("Studio"),
        QStringLiteral("Record takes while you read, cut the fillers and pauses, and export "
                       "video and sound. The studio opens in a coming release.")};
    for (const Screen screen : {Screen::StudioHome, Screen::OpenTake, Screen::TakeEditor}) {
        screens.addComingSoon(screen, words);
    }
}

} // namespace tellwave
