#include "store/localsocketstorebus.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>

namespace tellwave {

namespace {

// Connecting to a local socket is answered at once by the kernel; the wait only covers a peer
// whose listen queue is momentarily full.
constexpr int kConnectTimeoutMs = 200;
const QString kSuffix = QStringLiteral(".sock");
// Store changes are JSON objects; a line of another topic starts "@topic ".
constexpr char kTopicMark = '@';

QByteArray encode(const StoreChange& change)
{
    QJsonObject message;
    if (change.key) {
        message.insert(QStringLiteral("key"), QString::fromStdString(*change.key));
        if (change.newText) {
            message.insert(QStringLiteral("text"), QString::fromStdString(*change.newText));
        }
    }
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<StoreChange> decode(const QByteArray& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject message = document.object();
    StoreChange change;
    if (const QJsonValue key = message.value(QStringLiteral("key")); key.isString()) {
        change.key = key.toString().toStdString();
        if (const QJsonValue text = message.value(QStringLiteral("text")); text.isString()) {
            change.newText = text.toString().toStdString();
        }
    }
    return change;
}

} // namespace

LocalSocketStoreBus::LocalSocketStoreBus(QString folder, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_name(QStringLiteral("%1-%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')))
{}

LocalSocketStoreBus::~LocalSocketStoreBus()
{
    for (QLocalSocket* socket : std::as_const(m_peers)) {
        socket->disconnect(this);
    }
    if (m_server) {
        m_server->close(); // removes our socket file
    }
}

QString LocalSocketStoreBus::socketPath() const
{
    return m_folder + QLatin1Char('/') + m_name + kSuffix;
}

bool LocalSocketStoreBus::start(QString* error)
{
    QDir folder(m_folder);
    if (!folder.mkpath(QStringLiteral("."))) {
        if (error) {
            *error = QStringLiteral("cannot create %1").arg(m_folder);
        }
        return false;
    }
    // The folder may sit in a shared temporary folder: never talk through one someone else made.
    if (QFileInfo(m_folder).ownerId() != ::getuid()) {
        if (error) {
            *error = QStringLiteral("%1 belongs to another user").arg(m_folder);
        }
        return false;
    }
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath())) {
        if (error) {
            *error = m_server->errorString();
        }
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &LocalSocketStoreBus::acceptConnections);
    return true;
}

void LocalSocketStoreBus::setReceiver(Receiver receiver)
{
    m_receiver = std::move(receiver);
}

void LocalSocketStoreBus::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        readFrom(socket);
    }
}

void LocalSocketStoreBus::readFrom(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine();
        if (line.startsWith(kTopicMark)) {
            deliverTopicLine(line);
            continue;
        }
        const std::optional<StoreChange> change = decode(line);
        if (change && m_receiver) {
            m_receiver(*change);
        }
    }
}

void LocalSocketStoreBus::deliverTopicLine(QByteArray line)
{
    line.chop(1); // the newline
    const qsizetype space = line.indexOf(' ');
    if (space < 0) {
        return;
    }
    const std::string_view topic(line.constData() + 1, static_cast<std::size_t>(space - 1));
    const auto receiver = m_topicReceivers.find(topic);
    if (receiver != m_topicReceivers.end() && receiver->second) {
        receiver->second(std::string_view(line.constData() + space + 1,
                                          static_cast<std::size_t>(line.size() - space - 1)));
    }
}

void LocalSocketStoreBus::publishTopic(std::string_view topic, std::string_view text)
{
    if (text.find('\n') != std::string_view::npos || topic.find(' ') != std::string_view::npos) {
        return;
    }
    QByteArray frame;
    frame.reserve(static_cast<qsizetype>(topic.size() + text.size() + 3));
    frame.append(kTopicMark);
    frame.append(topic.data(), static_cast<qsizetype>(topic.size()));
    frame.append(' ');
    frame.append(text.data(), static_cast<qsizetype>(text.size()));
    frame.append('\n');
    sendToEveryPeer(frame);
}

void LocalSocketStoreBus::setTopicReceiver(const std::string& topic, TopicReceiver receiver)
{
    m_topicReceivers[topic] = std::move(receiver);
}

QLocalSocket* LocalSocketStoreBus::peer(const QString& path)
{
    if (QLocalSocket* known = m_peers.value(path);
        known && known->state() == QLocalSocket::ConnectedState) {
        return known;
    }
    delete m_peers.take(path);
    auto* socket = new QLocalSocket(this);
    socket->connectToServer(path);
    if (!socket->waitForConnected(kConnectTimeoutMs)) {
        const auto error = socket->error();
        delete socket;
        if (error == QLocalSocket::ConnectionRefusedError ||
            error == QLocalSocket::ServerNotFoundError) {
            QFile::remove(path); // its process has gone
        }
        return nullptr;
    }
    m_peers.insert(path, socket);
    return socket;
}

void LocalSocketStoreBus::publish(const StoreChange& change)
{
    sendToEveryPeer(encode(change));
}

void LocalSocketStoreBus::sendToEveryPeer(const QByteArray& frame)
{
    if (!m_server) {
        return;
    }
    const QString own = m_name + kSuffix;
    const QStringList names =
        QDir(m_folder).entryList({QLatin1Char('*') + kSuffix}, QDir::System | QDir::Files);
    for (const QString& name : names) {
        if (name == own) {
            continue;
        }
        if (QLocalSocket* socket = peer(m_folder + QLatin1Char('/') + name)) {
            socket->write(frame);
            socket->flush();
        }
    }
}

} // namespace tellwave
