#include "shell/shelllifecycle.h"

#include "shell/shellkeys.h"
#include "store/localstore.h"

#include <utility>

namespace tellwave {

ShellLifecycle::ShellLifecycle(LocalStore& store, IShellServices& services,
                               IShellServices::Navigate navigate, SetTitle setTitle)
    : m_store(store)
    , m_services(services)
    , m_navigate(std::move(navigate))
    , m_setTitle(std::move(setTitle))
{}

ShellLifecycle::~ShellLifecycle()
{
    leave();
}

void ShellLifecycle::startSyncOnce()
{
    if (!m_syncStarted) {
        m_syncStarted = true;
        m_services.startSyncLoop();
    }
}

void ShellLifecycle::rememberMode(const char* mode)
{
    if (m_remembersMode) {
        m_store.writeStored(shellkeys::kLastMode, mode);
    }
}

void ShellLifecycle::enter(Shell shell)
{
    if (m_entered && shell == m_current) {
        return;
    }
    leave();
    m_current = shell;
    m_entered = true;
    switch (shell) {
    case Shell::Desk:
        startSyncOnce();
        rememberMode("app");
        m_services.createDeskLink();
        m_setTitle(documentTitle(shell));
        break;
    case Shell::Prompter:
        startSyncOnce();
        rememberMode("prompter");
        m_services.seedSampleScript();
        m_services.createPrompterLink();
        m_services.startCrewService(m_navigate);
        m_setTitle(documentTitle(shell));
        m_removeFallback =
            m_services.registerFallbackHandler([this](const nlohmann::json& command) {
                const std::optional<std::string> address = goLiveAddress(command);
                if (address) {
                    m_navigate(*address);
                }
                return address.has_value();
            });
        break;
    case Shell::Studio:
    case Shell::Machine:
    case Shell::None:
        m_setTitle(documentTitle(shell));
        break;
    }
}

void ShellLifecycle::leave()
{
    if (!m_entered) {
        return;
    }
    m_entered = false;
    if (m_current == Shell::Prompter) {
        if (m_removeFallback) {
            std::exchange(m_removeFallback, nullptr)();
        }
        m_services.stopCrewService();
        m_services.closeLink();
    } else if (m_current == Shell::Desk) {
        m_services.closeLink();
    }
    m_current = Shell::None;
}

std::optional<std::string> ShellLifecycle::goLiveAddress(const nlohmann::json& command)
{
    if (!command.is_object() || command.value("action", nlohmann::json()) != "golive") {
        return std::nullopt;
    }
    const auto scriptId = command.find("scriptId");
    if (scriptId == command.end() || !scriptId->is_string() ||
        scriptId->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    // The id comes from another device: encoded, it cannot lead anywhere but the play screen.
    return "/prompter/play/" + encodePathSegment(scriptId->get<std::string>()) + "?golive=1";
}

} // namespace tellwave
