#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace tellwave {

class AccountSession;
class WindowContext;

/// Whether the window is signed in, as the account's boxes and cards show it: the email, the
/// sync status and its dots, and signing out.
class AccountStatusModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString syncText READ syncText NOTIFY changed)
    Q_PROPERTY(Dot deskDot READ deskDot NOTIFY changed)
    Q_PROPERTY(Dot prompterDot READ prompterDot NOTIFY changed)

public:
    enum class Dot { Online, Reconnecting, Offline };
    Q_ENUM(Dot)

    explicit AccountStatusModel(QObject* parent = nullptr);
    ~AccountStatusModel() override;
    Q_DISABLE_COPY_MOVE(AccountStatusModel)

    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);
    void attach(AccountSession* session);

    [[nodiscard]] bool signedIn() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString syncText() const;
    [[nodiscard]] Dot deskDot() const;
    [[nodiscard]] Dot prompterDot() const;

    Q_INVOKABLE void signOut();

signals:
    void ctxChanged();
    void changed();

private:
    QPointer<WindowContext> m_ctx;
    AccountSession* m_session = nullptr;
    QList<QMetaObject::Connection> m_watches;
    // "Synced · 3m ago" moves on with the clock.
    QTimer m_tick;
};

} // namespace tellwave
