#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tellwave {

class StudioStorageClient;
class WindowContext;

/// `/studio/:id` until the editor draws it: the edit's title, or why it can't be shown.
class EditPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    enum class State { Loading, Found, Missing };
    Q_ENUM(State)

    explicit EditPageModel(QObject* parent = nullptr);

    void load(StudioStorageClient& studio, const QString& editId);
    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString message() const { return m_message; }

signals:
    void ctxChanged();
    void changed();

private:
    QPointer<WindowContext> m_ctx;
    State m_state = State::Loading;
    QString m_title;
    QString m_message;
};

} // namespace tellwave
