#include "prompter/promptermodule.h"

#include "prompter/sampleseeding.h"
#include "shell/screencatalog.h"
#include "shell/windowcontext.h"
#include "system/systemclock.h"

// Generated from the QML_ELEMENT declarations of this folder.
void qml_register_types_Tellwave_Prompter();

namespace tellwave {

namespace {

constexpr const char* kUri = "Tellwave.Prompter";

} // namespace

void PrompterModule::registerUiTypes()
{
    qml_register_types_Tellwave_Prompter();
}

void PrompterModule::registerScreens(ScreenCatalog& screens)
{
    screens.add(Screen::PrompterHome, ScreenCatalog::moduleFile(kUri, "PrompterHomeScreen.qml"));
    screens.add(Screen::PrompterPlay, ScreenCatalog::moduleFile(kUri, "PrompterPlayScreen.qml"));
    screens.add(Screen::PrompterSettings,
                ScreenCatalog::moduleFile(kUri, "PrompterSettingsScreen.qml"));
}

void PrompterModule::setupWindow(WindowContext& window)
{
    window.shellHooks().onSeedSampleScript = [&window] {
        seedPrompterSample(window.store(), nowMs());
    };
}

} // namespace tellwave
