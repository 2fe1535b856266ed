#pragma once

#include "shell/featuremodule.h"

namespace tellwave {

/// Pairing, remote control and going live between the desk and its prompter devices.
class DevicesModule final : public IFeatureModule {
public:
    [[nodiscard]] std::string_view moduleName() const override { return "devices"; }
    void registerUiTypes() override;
    void registerScreens(ScreenCatalog& screens) override;
    void setupWindow(WindowContext& window) override;
};

} // namespace tellwave
