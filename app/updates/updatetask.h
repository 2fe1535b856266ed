#pragma once

#include "updates/updaterules.h"
#include "util/result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tellwave {

/// A modal message dialog of the update task.
struct UpdateDialogRequest {
    std::string title;
    std::string message;
    std::vector<std::string> buttons; ///< the first is the confirming one
};

/// What the update task needs of the window and the process. Called on the task's own thread;
/// each implementation carries the call to the window's thread itself.
class IUpdateFront {
public:
    virtual ~IUpdateFront() = default;
    /// Shows the dialog and waits, on the calling thread only, for the button chosen: its
    /// index, or nothing when the dialog could not be shown or was closed without a choice.
    virtual std::optional<int> ask(const UpdateDialogRequest& dialog) = 0;
    /// Whether the main window exists.
    virtual bool hasMainWindow() = 0;
    virtual void setMainWindowTitle(const std::string& title) = 0;
    /// Ends this program and starts `program`.
    virtual void restart(const std::string& program) = 0;
    /// One line for standard error.
    virtual void writeError(const std::string& line) = 0;
};

/// The update service and the installation, as the task sees them.
class IUpdateBackend {
public:
    using PieceReceived = std::function<void(std::uint64_t length, std::optional<std::uint64_t>)>;
    virtual ~IUpdateBackend() = default;
    [[nodiscard]] virtual Result<std::optional<updates::UpdateOffer>> check() = 0;
    /// Downloads, verifies and installs; the program to restart into.
    [[nodiscard]] virtual Result<std::string> downloadAndInstall(const updates::UpdateOffer& offer,
                                                                 const PieceReceived& piece) = 0;
};

/// Once per start: checking → (nothing to do | offering) → (declined | downloading) →
/// (restarting | failed). Only the restart ends the program; every other end leaves it running.
class UpdateTask {
public:
    enum class Outcome { CheckFailed, UpToDate, Declined, Restarting, Failed };

    UpdateTask(IUpdateFront& front, IUpdateBackend& backend, std::string webOrigin);

    Outcome run();

private:
    IUpdateFront& m_front;
    IUpdateBackend& m_backend;
    std::string m_webOrigin;
};

} // namespace tellwave
