#pragma once

#include "shell/nullshellservices.h"

#include <memory>

namespace tellwave {

class LocalStore;

/// The shells' services until sync, link and crew arrive: every hook does nothing except the
/// prompter's one-time sample script.
class SeedingShellServices final : public IShellServices {
public:
    explicit SeedingShellServices(std::shared_ptr<LocalStore> store);

    void startSyncLoop() override { m_none.startSyncLoop(); }
    void createDeskLink() override { m_none.createDeskLink(); }
    void createPrompterLink() override { m_none.createPrompterLink(); }
    void closeLink() override { m_none.closeLink(); }
    [[nodiscard]] bool hasLink() const override { return m_none.hasLink(); }
    void seedSampleScript() override;
    void startCrewService(Navigate navigate) override { m_none.startCrewService(navigate); }
    void stopCrewService() override { m_none.stopCrewService(); }
    [[nodiscard]] Removal registerFallbackHandler(CommandHandler handler) override
    {
        return m_none.registerFallbackHandler(std::move(handler));
    }

private:
    std::shared_ptr<LocalStore> m_store;
    NullShellServices m_none;
};

} // namespace tellwave
