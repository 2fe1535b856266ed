#pragma once

#include "store/istorebus.h"

#include <QHash>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace tellwave {

/// The store's bus between processes of the program on one machine: every process listens on its
/// own socket in a shared folder of the user's runtime folder and sends each change to every
/// other socket there. Sockets left behind by processes that died are removed when found.
class LocalSocketStoreBus final : public QObject, public IStoreBus {
    Q_OBJECT

public:
    explicit LocalSocketStoreBus(QString folder, QObject* parent = nullptr);
    ~LocalSocketStoreBus() override;

    /// Starts listening; false with the reason in `error` when the folder or socket is unusable.
    [[nodiscard]] bool start(QString* error = nullptr);
    [[nodiscard]] QString socketPath() const;

    void publish(const StoreChange& change) override;
    void setReceiver(Receiver receiver) override;

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);
    QLocalSocket* peer(const QString& path);

    QString m_folder;
    QString m_name;
    QLocalServer* m_server = nullptr;
    QHash<QString, QLocalSocket*> m_peers;
    Receiver m_receiver;
};

} // namespace tellwave
