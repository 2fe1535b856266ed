#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDBusMessage;

namespace tellwave {

/// What the desktop shared: the recorder's source name ("pipewire:FD:NODE") and the kind of
/// surface ("monitor" or "window").
struct PortalShare {
    QString source;
    QString surface;
    int width = 0;
    int height = 0;
};

/// The desktop portal's screen cast, as Wayland desktops offer it: the desktop asks the user
/// what to share in a dialog of its own and hands back a PipeWire stream. The conversation is
/// asynchronous throughout (the portal waits on the user), and the session stays open, and the
/// stream with it, until close() or the object goes.
class ScreenCastPortal : public QObject {
    Q_OBJECT

public:
    explicit ScreenCastPortal(QDBusConnection bus, QObject* parent = nullptr);
    ~ScreenCastPortal() override;
    ScreenCastPortal(const ScreenCastPortal&) = delete;
    ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;
    ScreenCastPortal(ScreenCastPortal&&) = delete;
    ScreenCastPortal& operator=(ScreenCastPortal&&) = delete;

    /// Whether the bus has a desktop portal to ask (running or started on demand).
    [[nodiscard]] static bool available(const QDBusConnection& bus);

    /// Asks the desktop for a screen or a window; one of the signals follows. A session open
    /// from before is closed first.
    void request();
    /// Ends the session: the desktop stops sharing.
    void close();

signals:
    void shared(const tellwave::PortalShare& share);
    /// The user said no in the desktop's dialog.
    void cancelled();
    void failed(const QString& reason);

private:
    Q_SLOT void onResponse(uint response, const QVariantMap& results);
    enum class Step { idle, creating, selecting, starting, opening };

    /// Calls `method` with `arguments`, whose last is the options, and waits for its Request's
    /// Response (subscribed before the call, so that an early answer is not missed).
    void ask(Step step, const QString& method, QList<QVariant> arguments);
    void openRemote(const QVariantMap& results);
    void fail(const QString& reason);
    void unsubscribe();

    QDBusConnection m_bus;
    Step m_step = Step::idle;
    QString m_session;
    QString m_requestPath;
    int m_fd = -1;
    int m_counter = 0;
    PortalShare m_share;
};

} // namespace tellwave
