#pragma once

#include "shell/featuremodule.h"

namespace tellwave {

/// The account: signing in, and the hand-over of a sign-in from another device.
class AccountModule final : public IFeatureModule {
public:
    [[nodiscard]] std::string_view moduleName() const override { return "account"; }
    void registerScreens(ScreenCatalog& screens) override;
};

} // namespace tellwave
