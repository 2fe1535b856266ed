/*
 * Plugs the account feature into the shell. It registers the QML types generated for this folder,
 * adds the handoff screen and the account panels from the Tellwave.Account module to the screen
 * catalogue, and routes each window's failure and open-website hooks to that window's account
 * session.
 */
#include "account/accountmodule.h"

#include "account/accountsession.h"
#include "shell/screencatalog.h"
#include "shell/windowcontext.h"

// Generated from the QML_ELEMENT declarations of this folder.
void qml_register_types_Tellwave_Account();

namespace tellwave {

namespace {

// The QML module URI under which every screen file below is looked up.
constexpr const char* kUri = "Tellwave.Account";

} // namespace

void AccountModule::registerUiTypes()
{
    qml_register_types_Tellwave_Account();
}

void AccountModule::registerScreens(ScreenCatalog& screens)
{
    screens.add(Screen::Handoff, ScreenCatalog::moduleFile(kUri, "HandoffScreen.qml"));
    screens.addPanel(PanelPlace::DeskAccount,
                     ScreenCatalog::moduleFile(kUri, "DeskAccountBox.qml"));
    screens.addPanel(PanelPlace::DeskFeedback,
                     ScreenCatalog::moduleFile(kUri, "DeskEarlyAccessBox.qml"));
    screens.addPanel(PanelPlace::PrompterAccount,
                     ScreenCatalog::moduleFile(kUri, "PrompterAccountCard.qml"));
    screens.addPanel(PanelPlace::PrompterFeedback,
                     ScreenCatalog::moduleFile(kUri, "PrompterFeedbackCard.qml"));
    screens.addPanel(PanelPlace::PrompterAccountStatus,
                     ScreenCatalog::moduleFile(kUri, "PrompterAccountStatus.qml"));
}

void AccountModule::setupWindow(WindowContext& window)
{
    ShellHooks& hooks = window.shellHooks();
    // Each hook call fetches the window's session through windowAccount instead of holding one, so
    // the hooks capture only the window reference and are valid only while the window exists.
    hooks.onFailure = [&window](const std::string& source, const std::string& message,
                                const std::optional<std::string>& stack) {
        windowAccount(window).reportProblem(source, message, stack);
    };
    hooks.onOpenWebsite = [&window](const std::string& path) {
        windowAccount(window).openWebsite(QString::fromStdString(path));
    };
}

} // namespace tellwave
