#pragma once

#include "shell/featuremodule.h"

namespace tellwave {

/// The account: signing in and out, the account's boxes on the desk and the prompter, feedback,
/// problem reports and the hand-over of a sign-in from the website.
class AccountModule final : public IFeatureModule {
public:
    [[nodiscard]] std::string_view moduleName() const override { return "account"; }
    void registerUiTypes() override;
    void registerScreens(ScreenCatalog& screens) override;
    void setupWindow(WindowContext& window) override;
};

} // namespace tellwave
