#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace tellwave {

class WindowContext;

/// What the window's prompter screen tells the features that follow a take without the screen
/// knowing them (the take recorder): the script, the phase, the reading position and the words
/// heard; and the one thing they may ask of it, to end the take.
class PrompterFeed final : public QObject {
    Q_OBJECT

public:
    struct Script {
        QString id;
        QString title;
        QString body;
    };

    explicit PrompterFeed(QObject* parent = nullptr);
    /// The window's feed, made on first use (WindowContext::slot).
    explicit PrompterFeed(WindowContext& window);

    // The prompter screen's side.
    void open(Script script, std::function<void()> endTake);
    /// "idle", "countdown", "live", "paused" or "ended".
    void setPhase(const QString& phase);
    void setCursor(qint64 tokenIndex);
    /// Words with their monotonic instants (-1: none, heard "now").
    void hear(const QStringList& words, const QList<qint64>& instants);
    void close();

    // The followers' side.
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] const Script& script() const { return m_script; }
    [[nodiscard]] const QString& phase() const { return m_phase; }
    [[nodiscard]] qint64 cursor() const { return m_cursor; }
    /// Ends the take as the screen's own "End take" would; nothing when no screen is open.
    void endTake();

signals:
    void opened();
    void phaseChanged(const QString& phase, const QString& previous);
    void cursorChanged(qint64 tokenIndex);
    void heard(const QStringList& words, const QList<qint64>& instants);
    /// The screen closes; a follower ends what it keeps of the take.
    void closed();

private:
    bool m_open = false;
    Script m_script;
    QString m_phase = QStringLiteral("idle");
    qint64 m_cursor = 0;
    std::function<void()> m_endTake;
};

/// The window's prompter feed.
[[nodiscard]] PrompterFeed& windowPrompterFeed(WindowContext& window);

} // namespace tellwave
