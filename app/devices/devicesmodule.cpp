/*
 * Registers the Devices module's QML types, then its screens and panels in the screen catalog. For
 * each window, it wires the shell's link hooks and the developer panel's link dropper to that
 * window's DeviceLinks. All the lambdas capture the window by reference and look up its links only
 * when they run.
 */
#include "devices/devicesmodule.h"

#include "devices/devicelinks.h"
#include "link/windowlink.h"
#include "shell/devpanelmodel.h"
#include "shell/screencatalog.h"
#include "shell/windowcontext.h"

// Generated from the QML_ELEMENT declarations of this folder.
void qml_register_types_Tellwave_Devices();

namespace tellwave {

namespace {

// The module URI under which the screen and panel QML files are looked up.
constexpr const char* kUri = "Tellwave.Devices";

} // namespace

void DevicesModule::registerUiTypes()
{
    qml_register_types_Tellwave_Devices();
}

void DevicesModule::registerScreens(ScreenCatalog& screens)
{
    // Two full screens (pairing and live control) and five panels, each at its place.
    screens.add(Screen::PrompterPair, ScreenCatalog::moduleFile(kUri, "PrompterPairScreen.qml"));
    screens.addPanel(PanelPlace::DeskDevices,
                     ScreenCatalog::moduleFile(kUri, "DeskDevicesPanel.qml"));
    screens.add(Screen::LiveControl, ScreenCatalog::moduleFile(kUri, "LiveViewScreen.qml"));
    screens.addPanel(PanelPlace::EditorDevices,
                     ScreenCatalog::moduleFile(kUri, "EditorDevicesPanel.qml"));
    screens.addPanel(PanelPlace::PrompterDeskStatus,
                     ScreenCatalog::moduleFile(kUri, "PrompterDeskStatus.qml"));
    screens.addPanel(PanelPlace::PrompterLinkNotes,
                     ScreenCatalog::moduleFile(kUri, "PrompterLinkNotes.qml"));
    screens.addPanel(PanelPlace::PrompterPairedStatus,
                     ScreenCatalog::moduleFile(kUri, "PrompterPairedLine.qml"));
}

void DevicesModule::setupWindow(WindowContext& window)
{
    // The links are made when a shell first asks for one and live as long as the window; leaving
    // a shell only stops the developer panel from dropping its link.
    ShellHooks& hooks = window.shellHooks();
    hooks.onCreateDeskLink = [&window] { windowLinks(window).setShellLink(LinkRole::desk); };
    hooks.onCreatePrompterLink = [&window] { windowLinks(window).setShellLink(LinkRole::tab); };
    hooks.onCloseLink = [&window] { windowLinks(window).setShellLink(std::nullopt); };
    // Reports whether a shell link is currently set, not whether any link was ever built.
    hooks.onHasLink = [&window] { return windowLinks(window).shellLink() != nullptr; };
    // The returned removal lets the shell unregister its fallback later.
    hooks.onRegisterFallbackHandler = [&window](IShellServices::CommandHandler handler) {
        return windowLinks(window).setFallbackCommandHandler(std::move(handler));
    };
    window.dev()->setLinkDropper([&window](int ms) {
        // Between shells there is no shell link, so a drop request then does nothing.
        if (WindowLink* link = windowLinks(window).shellLink()) {
            link->simulateDrop(ms);
        }
    });
}

} // namespace tellwave
