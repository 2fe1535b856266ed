#pragma once

#include "link/linkidentities.h"
#include "link/linktypes.h"
#include "link/liverules.h"
#include "scripts/idesklink.h"
#include "shell/ishellservices.h"
#include "system/platform.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tellwave {

class LinkChannelHub;
class LocalStore;
class RelayLink;
class ScriptLibrary;
class WindowContext;
class WindowLink;

/// One window's two links, each made on first use and kept for the window's life: the desk link
/// (role desk, to the paired devices) and the prompter link (role tab, to the paired desk),
/// with their standing hooks and one relay per link id. The handlers of later screens plug in
/// here rather than in the shell.
class DeviceLinks final : public QObject {
    Q_OBJECT

public:
    struct Setup {
        std::shared_ptr<LocalStore> store;
        PlatformInfo platform;
        /// Makes identifiers (the system's when absent).
        std::function<std::string()> newId;
        std::shared_ptr<LinkChannelHub> channels;
        /// The desk's library, mirrored to paired devices; may be null.
        std::shared_ptr<ScriptLibrary> library;
        /// The stored sign-in's token, empty when signed out.
        std::function<std::string()> token;
        /// The account service's origin, where the relay is.
        QString apiOrigin;
        /// The screen a prompter window shows on; none where there is none.
        std::function<std::optional<ScreenSize>()> screen;
        std::function<std::int64_t()> clock;
        /// Waits between relay connections (tests shorten them).
        std::function<std::int64_t(int)> relayDelay;
    };

    explicit DeviceLinks(Setup setup, QObject* parent = nullptr);
    /// The window's, as its slot makes it.
    explicit DeviceLinks(WindowContext& window);
    ~DeviceLinks() override;
    Q_DISABLE_COPY_MOVE(DeviceLinks)

    [[nodiscard]] LocalStore& store() const { return *m_setup.store; }
    [[nodiscard]] std::int64_t clockNow() const { return m_setup.clock(); }
    [[nodiscard]] const PlatformInfo& platform() const { return m_setup.platform; }
    [[nodiscard]] DeviceIdentity deviceIdentity() { return m_identities.device(m_setup.screen()); }
    [[nodiscard]] WindowLink& deskLink();
    [[nodiscard]] WindowLink& prompterLink();
    /// The link of the shell now shown, for the developer panel; null between shells.
    [[nodiscard]] WindowLink* shellLink() const { return m_shellLink; }
    void setShellLink(std::optional<LinkRole> role);

    /// The relay attached to a link id, once there is one.
    [[nodiscard]] RelayLink* relay(const std::string& linkId) const;
    /// Every relay reads the sign-in again (a sign-in change, the network back).
    void syncRelays();

    /// The prompter screen's handler of the desk's commands; the shell's fallback takes them
    /// while none is registered.
    IShellServices::Removal setCommandHandler(IShellServices::CommandHandler handler);
    IShellServices::Removal setFallbackCommandHandler(IShellServices::CommandHandler handler);

    /// The prompter's live state (null when its screen closes) to the paired desk; nothing
    /// while unpaired. The body travels whole only when it changed or every 15 s.
    void reportLiveState(const nlohmann::json& state);
    /// The desk's latest live state per device that reports one (null once its screen closed).
    [[nodiscard]] const std::map<std::string, nlohmann::json, std::less<>>& liveStates() const
    {
        return m_liveStates;
    }

signals:
    /// The shell's link was made or changed.
    void shellLinkChanged();
    /// A device reported a new live state.
    void liveStatesChanged();

private:
    class LibraryLink;

    void attachRelay(WindowLink& link);
    void onDeskMessage(const nlohmann::json& message);
    void onPrompterMessage(const nlohmann::json& message);
    [[nodiscard]] std::int64_t now() const { return m_setup.clock(); }

    Setup m_setup;
    LinkIdentities m_identities;
    std::unique_ptr<WindowLink> m_desk;
    std::unique_ptr<WindowLink> m_prompter;
    WindowLink* m_shellLink = nullptr;
    std::map<std::string, std::unique_ptr<RelayLink>, std::less<>> m_relays;
    std::unique_ptr<LibraryLink> m_libraryLink;
    std::vector<std::function<void()>> m_unsubscribe;
    IShellServices::CommandHandler m_commandHandler;
    IShellServices::CommandHandler m_fallbackHandler;
    std::uint64_t m_commandGeneration = 0;
    std::uint64_t m_fallbackGeneration = 0;
    std::map<std::string, nlohmann::json, std::less<>> m_liveStates;
    LiveStateReporter m_stateReporter;
};

/// The window's links.
[[nodiscard]] DeviceLinks& windowLinks(WindowContext& window);

} // namespace tellwave
