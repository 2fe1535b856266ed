#pragma once

#include "shell/featuremodule.h"

namespace tellwave {

/// The shell's own QML types and files: the window, the frames, the error screen and the
/// controls every feature shares.
class ShellModule final : public IFeatureModule {
public:
    [[nodiscard]] std::string_view moduleName() const override { return "shell"; }
    void registerUiTypes() override;
};

} // namespace tellwave
