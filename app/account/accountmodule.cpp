#include "account/accountmodule.h"

#include "shell/screencatalog.h"

namespace tellwave {

void AccountModule::registerScreens(ScreenCatalog& screens)
{
    // Shown on the shell's placeholder until this feature draws its own screens.
    screens.addComingSoon(Screen::Handoff,
                          {QStringLiteral("Sign in on this device"),
                           QStringLiteral("Handing a sign-in over from another device is on its "
                                          "way. Everything else works without an account.")});
}

} // namespace tellwave
