#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tellwave {

class DeviceLinks;
class WindowContext;

/// The prompter's side of the link: the paired desk with its status, for the top bar, and the
/// note the prompter shows while the desk is away or just came back.
class DeskStatusModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(bool paired READ paired NOTIFY changed)
    Q_PROPERTY(QString deskName READ deskName NOTIFY changed)
    /// "connected", "reconnecting" or "offline".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    /// The link note's pill, empty when there is no note.
    Q_PROPERTY(QString notePill READ notePill NOTIFY changed)
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    /// The prompter home's status line while paired.
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)

public:
    explicit DeskStatusModel(QObject* parent = nullptr);
    ~DeskStatusModel() override;

    void attach(DeviceLinks* links);
    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);

    [[nodiscard]] bool paired() const;
    [[nodiscard]] QString deskName() const;
    [[nodiscard]] QString state() const;
    [[nodiscard]] QString notePill() const;
    [[nodiscard]] QString noteText() const;
    [[nodiscard]] QString statusLine() const;

signals:
    void ctxChanged();
    void changed();

private:
    QPointer<WindowContext> m_ctx;
    QPointer<DeviceLinks> m_links;
    QMetaObject::Connection m_snapshotConnection;
    std::function<void()> m_unsubscribe;
    // The last-sync time moves on by itself.
    QTimer m_tick;
};

} // namespace tellwave
