#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tellwave {

class AccountSession;
class WindowContext;

/// The feedback form: the message, a reply address when signed out, sending, its failure, and
/// the thanks after it went.
class FeedbackFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    /// Signed out: the reply address is offered.
    Q_PROPERTY(bool emailField READ emailField NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(QString sendButton READ sendButton NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool sent READ sent NOTIFY changed)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    /// The window's inner size, for the device description.
    Q_PROPERTY(int windowWidth MEMBER m_windowWidth)
    Q_PROPERTY(int windowHeight MEMBER m_windowHeight)

public:
    explicit FeedbackFormModel(QObject* parent = nullptr);
    ~FeedbackFormModel() override;
    Q_DISABLE_COPY_MOVE(FeedbackFormModel)

    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);
    /// The session to use without a window (tests); `platform` as the device names it.
    void attach(AccountSession* session, bool coarsePointer, const QString& appPlatform);

    [[nodiscard]] QString message() const { return m_message; }
    /// Keeps at most maxLength characters.
    void setMessage(const QString& message);
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString& email);
    [[nodiscard]] bool emailField() const;
    [[nodiscard]] bool sending() const { return m_sending; }
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] QString sendButton() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool sent() const { return m_sent; }
    [[nodiscard]] static int maxLength() { return 5000; }

    Q_INVOKABLE void send();
    /// The form again, empty but for the reply address.
    Q_INVOKABLE void sendAnother();

signals:
    void ctxChanged();
    void changed();

private:
    QPointer<WindowContext> m_ctx;
    AccountSession* m_session = nullptr;
    QMetaObject::Connection m_signInWatch;
    bool m_coarsePointer = false;
    QString m_appPlatform;
    QString m_message;
    QString m_email;
    QString m_error;
    bool m_sending = false;
    bool m_sent = false;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
};

} // namespace tellwave
