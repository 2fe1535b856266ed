#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tellwave {

/// What the desk and prompter shells start when they are first shown. Each service arrives with
/// its own issue (sync, link, crew, remote control); until then the shells call these hooks.
class IShellServices {
public:
    /// Opens an address in the window, replacing nothing.
    using Navigate = std::function<void(const std::string& address)>;
    /// Handles a remote command nobody else took; true when it did something.
    using CommandHandler = std::function<bool(const nlohmann::json& command)>;
    using Removal = std::function<void()>;

    virtual ~IShellServices() = default;

    /// Once per window, whichever shell comes first.
    virtual void startSyncLoop() = 0;
    virtual void createDeskLink() = 0;
    virtual void createPrompterLink() = 0;
    virtual void closeLink() = 0;
    /// Whether the window has a link the developer panel can drop.
    [[nodiscard]] virtual bool hasLink() const = 0;
    virtual void seedSampleScript() = 0;
    virtual void startCrewService(Navigate navigate) = 0;
    virtual void stopCrewService() = 0;
    [[nodiscard]] virtual Removal registerFallbackHandler(CommandHandler handler) = 0;
};

} // namespace tellwave
