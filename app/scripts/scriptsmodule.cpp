/*
 * Wires the scripts feature into the shell. It registers the generated QML types, maps three
 * screens to QML files under the Tellwave.Scripts module, and gives each window's developer panel
 * a demo-library loader. Each window keeps its script library and its spell checking in two slot
 * structs, both built from the window's shared store. They are reached through windowLibrary and
 * windowSpelling.
 */
#include "scripts/scriptsmodule.h"

#include "scripts/scriptlibrary.h"
#include "scripts/spellchecking.h"
#include "shell/devpanelmodel.h"
#include "shell/screencatalog.h"
#include "shell/windowcontext.h"

#include <QLocale>

// Generated from the QML_ELEMENT declarations of this folder.
void qml_register_types_Tellwave_Scripts();

namespace tellwave {

namespace {

constexpr const char* kUri = "Tellwave.Scripts";

struct ScriptsWindowServices {
    explicit ScriptsWindowServices(WindowContext& window)
        : library(std::make_shared<ScriptLibrary>(ScriptLibrary::Setup{window.sharedStore()}))
    {}

    std::shared_ptr<ScriptLibrary> library;
};

// This is a separate slot type from ScriptsWindowServices, so fetching the library never
// constructs a SpellChecking, and so never opens a dictionary.
struct SpellingWindowService {
    explicit SpellingWindowService(WindowContext& window)
        : spelling(std::make_shared<SpellChecking>(
              window.sharedStore(), SpellChecking::systemDictionaries(), QLocale::system().name()))
    {}

    std::shared_ptr<SpellChecking> spelling;
};

} // namespace

void ScriptsModule::registerUiTypes()
{
    qml_register_types_Tellwave_Scripts();
}

void ScriptsModule::registerScreens(ScreenCatalog& screens)
{
    screens.add(Screen::DeskLibrary, ScreenCatalog::moduleFile(kUri, "DeskLibraryScreen.qml"));
    screens.add(Screen::ScriptEditor, ScreenCatalog::moduleFile(kUri, "ScriptEditorScreen.qml"));
    screens.add(Screen::PrompterNew, ScreenCatalog::moduleFile(kUri, "PrompterNewScreen.qml"));
}

void ScriptsModule::setupWindow(WindowContext& window)
{
    // The lambda looks the library up only when the panel runs it. The library is therefore not
    // built at setup, and `window` must outlive the panel's loader.
    window.dev()->setDemoLoader([&window] { windowLibrary(window)->loadDemoLibrary(); });
}

std::shared_ptr<ScriptLibrary> windowLibrary(WindowContext& window)
{
    return window.slot<ScriptsWindowServices>().library;
}

std::shared_ptr<SpellChecking> windowSpelling(WindowContext& window)
{
    return window.slot<SpellingWindowService>().spelling;
}

} // namespace tellwave
