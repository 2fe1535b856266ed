#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace tellwave {

class AccountSession;
class DeviceLinks;
class WindowContext;

/// The desk's pairing window: a code (the service's when signed in, a local one otherwise) with
/// its countdown and QR code, the handshake with a device that types it, and the paired devices
/// with rename and remove.
class PairingWindowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    /// Listening and counting down while the window is open.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool askSignIn READ askSignIn NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString spacedCode READ spacedCode NOTIFY changed)
    Q_PROPERTY(QString spokenCode READ spokenCode NOTIFY changed)
    Q_PROPERTY(QUrl qrImage READ qrImage NOTIFY changed)
    Q_PROPERTY(QString codeNote READ codeNote NOTIFY changed)
    Q_PROPERTY(QString bannerName READ bannerName NOTIFY changed)
    Q_PROPERTY(bool bannerDone READ bannerDone NOTIFY changed)
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)

public:
    struct Setup {
        DeviceLinks* links = nullptr;
        AccountSession* account = nullptr;
        /// Where the screens are served from, for the QR code's address.
        QString webOrigin;
        std::function<std::int64_t()> clock;
        std::function<std::uint64_t()> random;
    };

    explicit PairingWindowModel(QObject* parent = nullptr);
    ~PairingWindowModel() override;

    /// Tests attach their own links and account.
    void attach(Setup setup);

    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);
    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] bool askSignIn() const;
    [[nodiscard]] QString code() const { return m_code; }
    [[nodiscard]] QString spacedCode() const;
    [[nodiscard]] QString spokenCode() const;
    [[nodiscard]] QUrl qrImage() const { return m_qrImage; }
    [[nodiscard]] QString codeNote() const;
    [[nodiscard]] QString bannerName() const { return m_bannerName; }
    [[nodiscard]] bool bannerDone() const { return m_bannerDone; }
    [[nodiscard]] QVariantList devices() const;
    [[nodiscard]] bool serviceCode() const { return m_service; }

    /// "Pair another window on this computer instead": a local code without signing in.
    Q_INVOKABLE void chooseLocal();
    /// Enter in the rename field: a trimmed, non-empty name.
    Q_INVOKABLE void rename(const QString& id, const QString& name);
    Q_INVOKABLE void remove(const QString& id);

signals:
    void ctxChanged();
    void activeChanged();
    void changed();

private:
    void makeCode();
    void setCode(const std::string& code, std::int64_t lifetimeMs, bool service);
    void tick();
    void onMessage(const nlohmann::json& message);
    void noticeNewDevices();
    [[nodiscard]] std::int64_t now() const { return m_setup.clock(); }

    QPointer<WindowContext> m_ctx;
    Setup m_setup;
    bool m_active = false;
    bool m_localChosen = false;
    QString m_code;
    std::int64_t m_madeAt = 0;
    std::int64_t m_lifetime = 0;
    bool m_service = false;
    int m_request = 0;
    QUrl m_qrImage;
    QString m_bannerName;
    bool m_bannerDone = false;
    std::set<std::string, std::less<>> m_known;
    QTimer m_clock;
    std::vector<std::function<void()>> m_unsubscribe;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace tellwave
