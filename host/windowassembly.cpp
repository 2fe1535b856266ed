/*
 * Lists the program's feature modules, one of each, which WindowManager takes into m_modules. It
 * registers their interface types and screens from them once, and then sets up every window it
 * opens with each of them in turn.
 */
#include "windowassembly.h"

#include "account/accountmodule.h"
#include "devices/devicesmodule.h"
#include "machine/machinemodule.h"
#include "prompter/promptermodule.h"
#include "scripts/scriptsmodule.h"
#include "shell/shellmodule.h"
#include "speech/speechmodule.h"
#include "studio/studiomodule.h"
#include "sync/syncmodule.h"
#include "updates/updatesmodule.h"

namespace tellwave {

// The order of the vector is the order in which setupWindow runs on each window's context.
std::vector<std::unique_ptr<IFeatureModule>> featureModules()
{
    std::vector<std::unique_ptr<IFeatureModule>> modules;
    modules.push_back(std::make_unique<ShellModule>());
    modules.push_back(std::make_unique<ScriptsModule>());
    modules.push_back(std::make_unique<SpeechModule>());
    modules.push_back(std::make_unique<PrompterModule>());
    modules.push_back(std::make_unique<DevicesModule>());
    modules.push_back(std::make_unique<AccountModule>());
    modules.push_back(std::make_unique<SyncModule>());
    modules.push_back(std::make_unique<StudioModule>());
    modules.push_back(std::make_unique<MachineModule>());
    modules.push_back(std::make_unique<UpdatesModule>());
    return modules;
}

} // namespace tellwave
