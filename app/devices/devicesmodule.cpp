#include "devices/devicesmodule.h"

#include "devices/devicelinks.h"
#include "link/windowlink.h"
#include "shell/devpanelmodel.h"
#include "shell/screencatalog.h"
#include "shell/windowcontext.h"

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

void DevicesModule::setupWindow(WindowContext& window)
{
    // The links are made when a shell first asks for one and live as long as the window; leaving
    // a shell only stops the developer panel from dropping its link.
    ShellHooks& hooks = window.shellHooks();
    hooks.onCreateDeskLink = [&window] { windowLinks(window).setShellLink(LinkRole::desk); };
    hooks.onCreatePrompterLink = [&window] { windowLinks(window).setShellLink(LinkRole::tab); };
    hooks.onCloseLink = [&window] { windowLinks(window).setShellLink(std::nullopt); };
    hooks.onHasLink = [&window] { return windowLinks(window).shellLink() != nullptr; };
    hooks.onRegisterFallbackHandler = [&window](IShellServices::CommandHandler handler) {
        return windowLinks(window).setFallbackCommandHandler(std::move(handler));
    };
    window.dev()->setLinkDropper([&window](int ms) {
        if (WindowLink* link = windowLinks(window).shellLink()) {
            link->simulateDrop(ms);
        }
    });
}

} // namespace tellwave
