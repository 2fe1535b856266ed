#pragma once

#include "shell/featuremodule.h"

#include <memory>

namespace tellwave {

class ScriptLibrary;
class SpellChecking;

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

/// The window's spell checking, made when an editor first asks: opening a dictionary takes a
/// moment that the library screens need not wait for.
[[nodiscard]] std::shared_ptr<SpellChecking> windowSpelling(WindowContext& window);

} // namespace tellwave
