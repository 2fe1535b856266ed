#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace tellwave {

/// The running program's door on this machine: a second start given a `tellwave://` link hands
/// the link's address through it, and the program already running opens it, instead of a
/// second copy of the desk opening beside it.
class ProgramDoor final : public QObject {
    Q_OBJECT

public:
    /// `path`: the door's socket, beside the store's bus so that only programs sharing a store
    /// meet.
    explicit ProgramDoor(QString path, QObject* parent = nullptr);
    ~ProgramDoor() override;
    Q_DISABLE_COPY_MOVE(ProgramDoor)

    /// Starts listening; false when another program holds the door (or it can't be made).
    bool open();
    /// Gives `address` to the program holding the door at `path`; false when none took it
    /// within `timeoutMs`. Blocks: called before this program has a window.
    [[nodiscard]] static bool handOver(const QString& path, const QString& address,
                                       int timeoutMs = 2000);

signals:
    void addressReceived(const QString& address);

private:
    void accept();

    QString m_path;
    QLocalServer* m_server = nullptr;
};

} // namespace tellwave
