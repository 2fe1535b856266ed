#pragma once

#include "updates/updatesettings.h"

#include <memory>

class QThread;

namespace tellwave {

class WindowUpdateFront;

/// The update task on a thread of its own, started once per start of the program.
class UpdateRunner {
public:
    UpdateRunner(UpdateSettings settings, std::unique_ptr<WindowUpdateFront> front);
    /// Ends a wait for a dialog or the network and waits for the thread.
    ~UpdateRunner();
    UpdateRunner(const UpdateRunner&) = delete;
    UpdateRunner& operator=(const UpdateRunner&) = delete;

    void start();

private:
    UpdateSettings m_settings;
    std::unique_ptr<WindowUpdateFront> m_front;
    std::unique_ptr<QThread> m_thread;
};

} // namespace tellwave
