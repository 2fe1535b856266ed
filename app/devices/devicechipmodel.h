#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace tellwave {

class DeviceLinks;
class WindowContext;

/// The desk's current device, as its chip and the go-live button show it.
class DeviceChipModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(bool goLiveBlocked READ goLiveBlocked NOTIFY changed)
    Q_PROPERTY(QString goLiveTitle READ goLiveTitle NOTIFY changed)
    /// The back-in-sync toast: shown while the current device is back from an outage of 3.5 s or
    /// more, for as long as its link keeps the moment.
    Q_PROPERTY(bool syncNotice READ syncNotice NOTIFY changed)
    Q_PROPERTY(QString syncNoticeBold READ syncNoticeBold NOTIFY changed)
    Q_PROPERTY(QString syncNoticeText READ syncNoticeText NOTIFY changed)
    /// The window's address asks for the pairing window (`?pair=1`).
    Q_PROPERTY(bool pairAsked READ pairAsked NOTIFY ctxChanged)

public:
    explicit DeviceChipModel(QObject* parent = nullptr);
    ~DeviceChipModel() override;

    void attach(DeviceLinks* links);
    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);

    [[nodiscard]] bool exists() const;
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString state() const;
    [[nodiscard]] QString kind() const;
    [[nodiscard]] QString tooltip() const;
    [[nodiscard]] bool goLiveBlocked() const;
    [[nodiscard]] QString goLiveTitle() const;
    [[nodiscard]] bool pairAsked() const;
    [[nodiscard]] bool syncNotice() const;
    [[nodiscard]] QString syncNoticeBold() const;
    [[nodiscard]] QString syncNoticeText() const;

    /// Goes live with a script on the current device and opens the live view. False when there
    /// is no device, and the caller opens the pairing window instead; a device that is away is
    /// sent nothing.
    Q_INVOKABLE bool goLive(const QString& scriptId);

signals:
    void ctxChanged();
    void changed();

private:
    QPointer<WindowContext> m_ctx;
    QPointer<DeviceLinks> m_links;
    QList<QMetaObject::Connection> m_connections;
    std::function<void()> m_unsubscribe;
    // The last-seen time of an offline device moves on by itself.
    QTimer m_tick;
};

} // namespace tellwave
