#pragma once

#include "shell/featuremodule.h"

#include <memory>

namespace tellwave {

class ScriptLibrary;

/// The desk's scripts: the library and editor screens, the quick new script, and each window's
/// one script library.
class ScriptsModule final : public IFeatureModule {
public:
    [[nodiscard]] std::string_view moduleName() const override { return "scripts"; }
    void registerUiTypes() override;
    void registerScreens(ScreenCatalog& screens) override;
    void setupWindow(WindowContext& window) override;
};

/// The window's script library, shared by its screens and the developer panel.
[[nodiscard]] std::shared_ptr<ScriptLibrary> windowLibrary(WindowContext& window);

} // namespace tellwave
