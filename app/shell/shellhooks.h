#pragma once

#include "shell/ishellservices.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace tellwave {

/// The shells' services as the feature modules fill them in, one hook each; a hook no module
/// has filled does nothing.
class ShellHooks final : public IShellServices {
public:
    std::function<void()> onStartSyncLoop;
    std::function<void()> onCreateDeskLink;
    std::function<void()> onCreatePrompterLink;
    std::function<void()> onCloseLink;
    std::function<bool()> onHasLink;
    std::function<void()> onSeedSampleScript;
    std::function<void(Navigate)> onStartCrewService;
    std::function<void()> onStopCrewService;
    std::function<Removal(CommandHandler)> onRegisterFallbackHandler;

    // The window's own hooks beside the shells' services.
    /// A real failure in this window (source, message, stack when known), for the problem report.
    std::function<void(const std::string&, const std::string&, const std::optional<std::string>&)>
        onFailure;
    /// Opens a page of the service's website (a path there) in the user's browser.
    std::function<void(const std::string&)> onOpenWebsite;

    void startSyncLoop() override { call(onStartSyncLoop); }
    void createDeskLink() override { call(onCreateDeskLink); }
    void createPrompterLink() override { call(onCreatePrompterLink); }
    void closeLink() override { call(onCloseLink); }
    [[nodiscard]] bool hasLink() const override { return onHasLink && onHasLink(); }
    void seedSampleScript() override { call(onSeedSampleScript); }
    void startCrewService(Navigate navigate) override
    {
        if (onStartCrewService) {
            onStartCrewService(std::move(navigate));
        }
    }
    void stopCrewService() override { call(onStopCrewService); }
    [[nodiscard]] Removal registerFallbackHandler(CommandHandler handler) override
    {
        if (onRegisterFallbackHandler) {
            return onRegisterFallbackHandler(std::move(handler));
        }
        return [] {};
    }

private:
    static void call(const std::function<void()>& hook)
    {
        if (hook) {
            hook();
        }
    }
};

} // namespace tellwave
