#pragma once

#include "shell/featuremodule.h"

namespace tellwave {

/// The content machine: the brief, research, plans and packs.
class MachineModule final : public IFeatureModule {
public:
    [[nodiscard]] std::string_view moduleName() const override { return "machine"; }
    void registerScreens(ScreenCatalog& screens) override;
};

} // namespace tellwave
