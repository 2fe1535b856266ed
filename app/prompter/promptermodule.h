#pragma once

#include "shell/featuremodule.h"

namespace tellwave {

/// The prompter device: its home, settings and prompter screens, and the sample script its
/// shell seeds once.
class PrompterModule final : public IFeatureModule {
public:
    [[nodiscard]] std::string_view moduleName() const override { return "prompter"; }
    void registerUiTypes() override;
    void registerScreens(ScreenCatalog& screens) override;
    void setupWindow(WindowContext& window) override;
};

} // namespace tellwave
