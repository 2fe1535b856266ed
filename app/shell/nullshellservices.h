#pragma once

#include "shell/ishellservices.h"

namespace tellwave {

/// The shells' services before their issues land: every hook does nothing.
class NullShellServices final : public IShellServices {
public:
    void startSyncLoop() override {}
    void createDeskLink() override {}
    void createPrompterLink() override {}
    void closeLink() override {}
    [[nodiscard]] bool hasLink() const override { return false; }
    void seedSampleScript() override {}
    void startCrewService(Navigate) override {}
    void stopCrewService() override {}
    [[nodiscard]] Removal registerFallbackHandler(CommandHandler) override
    {
        return [] {};
    }
};

} // namespace tellwave
