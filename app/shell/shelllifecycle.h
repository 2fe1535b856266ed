#pragma once

#include "shell/ishellservices.h"
#include "shell/screenmap.h"

#include <functional>
#include <optional>
#include <string>

namespace tellwave {

class LocalStore;

/// The order in which the shells start their services and remember the mode, and what leaving a
/// shell undoes. One per window.
class ShellLifecycle {
public:
    using SetTitle = std::function<void(const std::string& title)>;

    ShellLifecycle(LocalStore& store, IShellServices& services, IShellServices::Navigate navigate,
                   SetTitle setTitle);
    ~ShellLifecycle();
    ShellLifecycle(const ShellLifecycle&) = delete;
    ShellLifecycle& operator=(const ShellLifecycle&) = delete;

    /// Shows `shell`: nothing happens when it is the one already shown.
    void enter(Shell shell);
    /// Leaves the current shell, as before a reload.
    void leave();
    /// Whether showing a shell makes it the mode `/` leads to. A prompter window that the desk
    /// opened on this computer stands in for a tablet and must not change where the program
    /// starts.
    void setRemembersMode(bool remembers) { m_remembersMode = remembers; }
    [[nodiscard]] Shell current() const { return m_current; }

    /// Where a "golive" remote command leads: `/prompter/play/<scriptId>?golive=1`. Nothing for
    /// another action or a command without a script id.
    [[nodiscard]] static std::optional<std::string> goLiveAddress(const nlohmann::json& command);

private:
    void startSyncOnce();
    void rememberMode(const char* mode);

    LocalStore& m_store;
    IShellServices& m_services;
    IShellServices::Navigate m_navigate;
    SetTitle m_setTitle;
    Shell m_current = Shell::None;
    bool m_entered = false;
    bool m_syncStarted = false;
    bool m_remembersMode = true;
    IShellServices::Removal m_removeFallback;
};

} // namespace tellwave
