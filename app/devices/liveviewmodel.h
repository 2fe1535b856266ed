#pragma once

#include "link/liverules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tellwave {

class DeviceLinks;
class WindowContext;

/// The desk's live view of a paired prompter (`/app/live?device=…`): what the device last
/// reported, and the commands that steer it. The desk holds no truth of its own here; every value
/// is the last one reported, and a command shows its effect in the next report.
class LiveViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("shell/windowcontext.h")
    Q_PROPERTY(tellwave::WindowContext* ctx READ ctx WRITE setCtx NOTIFY ctxChanged)
    Q_PROPERTY(Case viewCase READ viewCase NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
    Q_PROPERTY(QString scriptTitle READ scriptTitle NOTIFY changed)
    Q_PROPERTY(QString pill READ pill NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY clockChanged)
    Q_PROPERTY(QString droppedText READ droppedText NOTIFY clockChanged)
    Q_PROPERTY(QString lastSeenText READ lastSeenText NOTIFY changed)
    Q_PROPERTY(QString attemptText READ attemptText NOTIFY changed)
    Q_PROPERTY(QVariantList paragraphs READ paragraphs NOTIFY changed)
    Q_PROPERTY(QString showsText READ showsText NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(int cursor READ cursor NOTIFY changed)
    Q_PROPERTY(bool mirror READ mirror NOTIFY changed)
    Q_PROPERTY(QString modePill READ modePill NOTIFY changed)
    Q_PROPERTY(QString previousLabel READ previousLabel NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY changed)
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(int wpm READ wpm NOTIFY changed)
    Q_PROPERTY(QString wpmHint READ wpmHint NOTIFY changed)
    Q_PROPERTY(int fontSize READ fontSize NOTIFY changed)

public:
    /// The live view's cases, in the order they are tried.
    enum class Case { NoDevice, Waiting, Dropped, Connected };
    Q_ENUM(Case)

    explicit LiveViewModel(QObject* parent = nullptr);
    ~LiveViewModel() override;

    void attach(DeviceLinks* links, std::string deviceId);
    [[nodiscard]] WindowContext* ctx() const;
    void setCtx(WindowContext* ctx);

    [[nodiscard]] Case viewCase() const;
    [[nodiscard]] QString deviceName() const;
    [[nodiscard]] QString scriptTitle() const;
    [[nodiscard]] QString pill() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QString droppedText() const;
    [[nodiscard]] QString lastSeenText() const;
    [[nodiscard]] QString attemptText() const;
    [[nodiscard]] QVariantList paragraphs() const;
    [[nodiscard]] QString showsText() const;
    [[nodiscard]] QString body() const;
    [[nodiscard]] int cursor() const;
    [[nodiscard]] bool mirror() const;
    [[nodiscard]] QString modePill() const;
    [[nodiscard]] QString previousLabel() const;
    [[nodiscard]] bool previousEnabled() const;
    [[nodiscard]] QString nextLabel() const;
    [[nodiscard]] bool nextEnabled() const;
    [[nodiscard]] QString playLabel() const;
    [[nodiscard]] QString mode() const;
    [[nodiscard]] int wpm() const;
    [[nodiscard]] QString wpmHint() const;
    [[nodiscard]] int fontSize() const;

    Q_INVOKABLE void jump(int paragraph);
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void setMode(const QString& mode);
    Q_INVOKABLE void setWpm(int wpm);
    Q_INVOKABLE void smaller();
    Q_INVOKABLE void larger();
    Q_INVOKABLE void endTake();
    Q_INVOKABLE void tryNow();

signals:
    void ctxChanged();
    void changed();
    /// The texts that move on by themselves between reports (the clock, the dropped time).
    void clockChanged();
    /// The take the view showed running has ended: back to that script's editor.
    void takeEnded(const QString& scriptId);

private:
    [[nodiscard]] CurrentDevice target() const;
    [[nodiscard]] const nlohmann::json& state() const { return m_memory.state(); }
    [[nodiscard]] std::int64_t number(const char* key, std::int64_t fallback = 0) const;
    [[nodiscard]] QString text(const char* key) const;
    [[nodiscard]] ParagraphSteps steps() const;
    void refresh();
    void send(nlohmann::json command);

    QPointer<WindowContext> m_ctx;
    QPointer<DeviceLinks> m_links;
    std::string m_deviceId;
    LiveViewMemory m_memory;
    QList<QMetaObject::Connection> m_connections;
    std::function<void()> m_unsubscribe;
    // The dropped time and the running clock move on between reports.
    QTimer m_tick;
};

} // namespace tellwave
