#pragma once

#include "shell/featuremodule.h"

namespace tellwave {

/// The studio: recorded takes and their editor.
class StudioModule final : public IFeatureModule {
public:
    [[nodiscard]] std::string_view moduleName() const override { return "studio"; }
    void registerUiTypes() override;
    void registerScreens(ScreenCatalog& screens) override;
};

} // namespace tellwave
