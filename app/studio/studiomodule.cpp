#include "studio/studiomodule.h"

#include "shell/screencatalog.h"

// Generated from the QML_ELEMENT declarations of this folder.
void qml_register_types_Tellwave_Studio();

namespace tellwave {

namespace {

constexpr const char* kUri = "Tellwave.Studio";

} // namespace

void StudioModule::registerUiTypes()
{
    qml_register_types_Tellwave_Studio();
}

void StudioModule::registerScreens(ScreenCatalog& screens)
{
    screens.add(Screen::StudioHome, ScreenCatalog::moduleFile(kUri, "StudioHomeScreen.qml"));
    screens.add(Screen::OpenTake, ScreenCatalog::moduleFile(kUri, "OpenTakeScreen.qml"));
    screens.add(Screen::TakeEditor, ScreenCatalog::moduleFile(kUri, "EditPageScreen.qml"));
    // The prompter screen films its takes through these.
    screens.addPanel(PanelPlace::PrompterRecordControl,
                     ScreenCatalog::moduleFile(kUri, "RecordControl.qml"));
    screens.addPanel(PanelPlace::PrompterScreenControl,
                     ScreenCatalog::moduleFile(kUri, "ScreenControl.qml"));
    screens.addPanel(PanelPlace::PrompterRecorderOverlay,
                     ScreenCatalog::moduleFile(kUri, "RecorderOverlay.qml"));
}

} // namespace tellwave
