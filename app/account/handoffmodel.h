#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tellwave {

class WindowContext;

/// `/handoff?code=…`: signs in with a code the website made, then goes to the start; a code
/// that is wrong, used or run out, or a service out of reach, leaves the way back.
class HandoffModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)

public:
    explicit HandoffModel(QObject* parent = nullptr);

    [[nodiscard]] WindowContext* ctx() const;
    /// Claims the address's code.
    void setCtx(WindowContext* ctx);
    [[nodiscard]] bool failed() const { return m_failed; }

    /// "Open Tellwave": the start, afresh.
    Q_INVOKABLE void openStart();

signals:
    void ctxChanged();
    void failedChanged();

private:
    QPointer<WindowContext> m_ctx;
    bool m_failed = false;
};

} // namespace tellwave
