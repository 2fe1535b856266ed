#pragma once

#include "shell/featuremodule.h"

namespace tellwave {

/// Updates: the update task's dialogs. The task itself is the host's, once per program.
class UpdatesModule final : public IFeatureModule {
public:
    [[nodiscard]] std::string_view moduleName() const override { return "updates"; }
    void registerUiTypes() override;
};

} // namespace tellwave
