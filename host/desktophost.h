#pragma once

#include "hostoptions.h"

#include <QString>

#include <memory>

class QQuickWindow;

namespace tellwave {

class FailureLog;
class ProgramDoor;
class LinkChannelHub;
class StoreHub;
class UpdateRunner;
class WindowManager;

/// The desktop program once Qt is up: the store, the main window, and the snapshot front door.
/// Throws std::runtime_error when the window cannot be built.
class DesktopHost {
public:
    explicit DesktopHost(HostOptions options);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    /// Runs until the main window closes (or the snapshot is saved); the exit status.
    int run();

private:
    int snapshot(QQuickWindow* window);
    void startUpdates(QQuickWindow* window);

    HostOptions m_options;
    std::shared_ptr<StoreHub> m_hub;
    std::shared_ptr<LinkChannelHub> m_linkChannels;
    std::unique_ptr<FailureLog> m_failures;
    std::unique_ptr<WindowManager> m_windows;
    QString m_doorPath;
    std::unique_ptr<ProgramDoor> m_door;
    std::unique_ptr<UpdateRunner> m_updates;
};

} // namespace tellwave
