#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

namespace tellwave {

class AccountSession;
class DeviceLinks;
class WindowContext;

/// The device's pair screen: six digits, the claim of a service code, the handshake over the
/// link when the claim fails, confirm, done and unpair.
class PairScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString digits READ digits NOTIFY changed)
    Q_PROPERTY(QString deskName READ deskName NOTIFY changed)
    Q_PROPERTY(QString pairedDeskName READ pairedDeskName NOTIFY changed)
    Q_PROPERTY(QString deviceKind READ deviceKind NOTIFY changed)

public:
    enum class State { Enter, Looking, NotFound, Confirm, Done };
    Q_ENUM(State)

    struct Setup {
        DeviceLinks* links = nullptr;
        AccountSession* account = nullptr;
        /// Opens another address in the window (the prompter home once paired).
        std::function<void(const QString&)> navigate;
    };

    explicit PairScreenModel(QObject* parent = nullptr);
    ~PairScreenModel() override;

    void attach(Setup setup);
    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] QString digits() const { return m_digits; }
    [[nodiscard]] QString deskName() const { return m_deskName; }
    /// The desk this device is paired with; empty while unpaired.
    [[nodiscard]] QString pairedDeskName() const;
    [[nodiscard]] QString deviceKind() const;

    /// What the boxes hold now (digits only, at most six); six digits try the code.
    Q_INVOKABLE void setDigits(const QString& text);
    /// The `code` query value: six digits are tried at once, anything else is ignored.
    Q_INVOKABLE void openWithCode(const QString& code);
    Q_INVOKABLE void tryCode(const QString& code);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void unpair();

signals:
    void ctxChanged();
    void changed();

private:
    void onMessage(const nlohmann::json& message);
    void requestOverLink(const QString& code);
    void finishIn(int ms);
    void setState(State state);

    QPointer<WindowContext> m_ctx;
    Setup m_setup;
    State m_state = State::Enter;
    QString m_digits;
    QString m_trying;
    QString m_deskId;
    QString m_deskName;
    QTimer m_notFound;
    std::vector<std::function<void()>> m_unsubscribe;
    int m_claim = 0;
};

} // namespace tellwave
