#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tellwave {

class StudioStorageClient;
class WindowContext;

/// `/studio/new/:takeId`: finds or makes the take's edit, then shows it in this screen's place.
class OpenTakeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    /// "Opening…", or why the take can't be opened.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)

public:
    explicit OpenTakeModel(QObject* parent = nullptr);

    /// Opens `takeId`; `replace` is handed the edit's address.
    void open(StudioStorageClient& studio, const QString& takeId,
              std::function<void(const QString&)> replace);
    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] bool failed() const { return m_failed; }

signals:
    void ctxChanged();
    void changed();

private:
    QPointer<WindowContext> m_ctx;
    QString m_message = QStringLiteral("Opening…");
    bool m_failed = false;
};

} // namespace tellwave
