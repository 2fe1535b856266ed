#pragma once

#include "updates/updatetask.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <mutex>

class QQmlEngine;
class QQuickWindow;

namespace tellwave {

class WindowContext;
struct PendingAnswer;

/// The update task's dialogs, title and restart in the program's main window. The task calls
/// from its own thread; everything here reaches the window on the window's thread and only the
/// task's thread waits, so the window keeps running while a dialog is open.
class WindowUpdateFront final : public QObject, public IUpdateFront {
    Q_OBJECT

public:
    /// `restart` runs on the window's thread: it starts the program and ends this one.
    WindowUpdateFront(QQuickWindow* window, WindowContext* context, QQmlEngine& engine,
                      std::function<void(const QString& program)> restart);
    ~WindowUpdateFront() override;

    std::optional<int> ask(const UpdateDialogRequest& dialog) override;
    bool hasMainWindow() override;
    void setMainWindowTitle(const std::string& title) override;
    void restart(const std::string& program) override;
    void writeError(const std::string& line) override;

    /// Ends any wait for a dialog (the program is closing); later dialogs answer nothing.
    void close();

private:
    void showDialog(const UpdateDialogRequest& dialog,
                    const std::shared_ptr<PendingAnswer>& pending);

    QPointer<QQuickWindow> m_window;
    QPointer<WindowContext> m_context;
    QQmlEngine& m_engine;
    std::function<void(const QString&)> m_restart;
    std::mutex m_mutex;
    bool m_closed = false;
    std::shared_ptr<PendingAnswer> m_pending;
};

} // namespace tellwave
