#pragma once

#include "store/istorebus.h"
#include "store/itopicbus.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <map>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace tellwave {

/// The store's bus between processes of the program on one machine: every process listens on its
/// own socket in a shared folder of the user's runtime folder and sends each change to every
/// other socket there. Sockets left behind by processes that died are removed when found. The
/// link's messages ride the same sockets as lines of their own topic.
class LocalSocketStoreBus final : public QObject, public IStoreBus, public ITopicBus {
    Q_OBJECT

public:
    explicit LocalSocketStoreBus(QString folder, QObject* parent = nullptr);
    ~LocalSocketStoreBus() override;

    /// Starts listening; false with the reason in `error` when the folder or socket is unusable.
    [[nodiscard]] bool start(QString* error = nullptr);
    [[nodiscard]] QString socketPath() const;

    void publish(const StoreChange& change) override;
    void setReceiver(Receiver receiver) override;
    void publishTopic(std::string_view topic, std::string_view text) override;
    void setTopicReceiver(const std::string& topic, TopicReceiver receiver) override;

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);
    void sendToEveryPeer(const QByteArray& frame);
    void deliverTopicLine(QByteArray line);
    QLocalSocket* peer(const QString& path);

    QString m_folder;
    QString m_name;
    QLocalServer* m_server = nullptr;
    QHash<QString, QLocalSocket*> m_peers;
    Receiver m_receiver;
    std::map<std::string, TopicReceiver, std::less<>> m_topicReceivers;
};

} // namespace tellwave
