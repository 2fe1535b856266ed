/*
 * Bridges the update task's thread to the window's thread: ask posts a queued call that builds a
 * QML dialog, then blocks on a future until a PendingAnswer is settled by a button, the dialog's
 * destruction, or close(). Title changes and restarts are queued onto this object's thread in the
 * same way, while errors go straight to stderr. The mutex guards m_closed and m_pending, which
 * close() uses to release an ask that is waiting.
 */
#include "updates/windowupdatefront.h"

#include "shell/windowcontext.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <future>
#include <mutex>

namespace tellwave {

namespace {

const QUrl kDialog(QStringLiteral("qrc:/qt/qml/Tellwave/Updates/UpdateDialog.qml"));

} // namespace

/// One dialog's answer, given once whichever comes first: a button, the dialog closing, or the
/// program closing.
struct PendingAnswer {
    // Settled at most once; call_once keeps a later button, destruction or close from calling
    // set_value a second time, which would throw.
    std::promise<std::optional<int>> promise;
    std::once_flag once;

    void settle(std::optional<int> answer)
    {
        std::call_once(once, [&] { promise.set_value(answer); });
    }
};

/// Lives with the dialog: takes its answer, and answers nothing if the dialog goes without one.
class DialogAnswer : public QObject {
    Q_OBJECT

public:
    DialogAnswer(std::shared_ptr<PendingAnswer> pending, QObject* dialog)
        : QObject(dialog)
        , m_pending(std::move(pending))
    {}
    // Destroyed with its parent popup, so a dialog deleted without a button still releases the
    // waiting thread; after a button this settle does nothing.
    ~DialogAnswer() override { m_pending->settle(std::nullopt); }
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;

public slots:
    void take(int index)
    {
        // A negative index from QML is reported as no choice.
        m_pending->settle(index >= 0 ? std::optional<int>(index) : std::nullopt);
    }

private:
    std::shared_ptr<PendingAnswer> m_pending;
};

WindowUpdateFront::WindowUpdateFront(QQuickWindow* window, WindowContext* context,
                                     QQmlEngine& engine,
                                     std::function<void(const QString&)> restart)
    : m_window(window)
    , m_context(context)
    , m_engine(engine)
    , m_restart(std::move(restart))
{}

WindowUpdateFront::~WindowUpdateFront()
{
    close();
}

void WindowUpdateFront::close()
{
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    if (m_pending) {
        m_pending->settle(std::nullopt);
    }
}

std::optional<int> WindowUpdateFront::ask(const UpdateDialogRequest& dialog)
{
    // Owned here and by the window's side until both are done with it.
    auto pending = std::make_shared<PendingAnswer>();
    auto answer = pending->promise.get_future();
    {
        const std::lock_guard lock(m_mutex);
        // Once closed, no dialog is posted, so no ask waits past shutdown.
        if (m_closed) {
            return std::nullopt;
        }
        m_pending = pending;
    }
    QMetaObject::invokeMethod(
        this, [this, dialog, pending] { showDialog(dialog, pending); }, Qt::QueuedConnection);
    // Blocks only the task's thread; the shared pending keeps the promise alive even if the dialog
    // outlives this call.
    const std::optional<int> chosen = answer.get();
    const std::lock_guard lock(m_mutex);
    m_pending.reset();
    return chosen;
}

void WindowUpdateFront::showDialog(const UpdateDialogRequest& dialog,
                                   const std::shared_ptr<PendingAnswer>& pending)
{
    // The window may be gone by the time the queued call runs; settling here keeps ask from
    // waiting forever.
    if (!m_window) {
        pending->settle(std::nullopt);
        return;
    }
    QQmlComponent component(&m_engine, kDialog);
    QStringList buttons;
    for (const std::string& label : dialog.buttons) {
        buttons << QString::fromStdString(label);
    }
    QObject* popup = component.createWithInitialProperties(
        {{QStringLiteral("parent"), QVariant::fromValue(m_window->contentItem())},
         {QStringLiteral("ctx"), QVariant::fromValue(m_context.data())},
         {QStringLiteral("title"), QString::fromStdString(dialog.title)},
         {QStringLiteral("message"), QString::fromStdString(dialog.message)},
         {QStringLiteral("buttons"), buttons}});
    if (!popup) {
        std::fprintf(stderr, "tellwave: the update dialog failed: %s\n",
                     qPrintable(component.errorString()));
        pending->settle(std::nullopt);
        return;
    }
    // Reparented to the content item so the popup is destroyed with it, taking the DialogAnswer
    // along.
    popup->setParent(m_window->contentItem());
    auto* receiver = new DialogAnswer(pending, popup);
    QObject::connect(popup, SIGNAL(answered(int)), receiver, SLOT(take(int)));
    // Both connections are to the same signal, and the answer is taken first, before deleteLater
    // removes the popup.
    QObject::connect(popup, SIGNAL(answered(int)), popup, SLOT(deleteLater()));
    QMetaObject::invokeMethod(popup, "open");
}

bool WindowUpdateFront::hasMainWindow()
{
    return !m_window.isNull();
}

void WindowUpdateFront::setMainWindowTitle(const std::string& title)
{
    QMetaObject::invokeMethod(
        this,
        [this, title = QString::fromStdString(title)] {
            if (m_window) {
                m_window->setTitle(title);
            }
        },
        Qt::QueuedConnection);
}

void WindowUpdateFront::restart(const std::string& program)
{
    QMetaObject::invokeMethod(
        this, [this, program = QString::fromStdString(program)] { m_restart(program); },
        Qt::QueuedConnection);
}

void WindowUpdateFront::writeError(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace tellwave

#include "windowupdatefront.moc"
