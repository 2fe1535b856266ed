#pragma once

#include "shell/featuremodule.h"

namespace tellwave {

class ScriptSync;
class WindowContext;

/// The account's script sync: each window's outbox and runs, started by the desk and prompter
/// shells.
class SyncModule final : public IFeatureModule {
public:
    [[nodiscard]] std::string_view moduleName() const override { return "sync"; }
    void setupWindow(WindowContext& window) override;
};

/// The window's sync, made on first use and attached to the window's library.
[[nodiscard]] ScriptSync& windowSync(WindowContext& window);

} // namespace tellwave
