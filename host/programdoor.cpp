#include "programdoor.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <utility>

namespace tellwave {

namespace {

// An address is a path with its query; a longer line is not one of ours.
constexpr qint64 kLongestLine = 4096;
const QByteArray kTaken = QByteArrayLiteral("ok\n");

} // namespace

ProgramDoor::ProgramDoor(QString path, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
{}

ProgramDoor::~ProgramDoor()
{
    if (m_server != nullptr) {
        m_server->close();
    }
}

bool ProgramDoor::open()
{
    // Listening would replace the socket of a program that holds the door: ask first.
    QLocalSocket probe;
    probe.connectToServer(m_path);
    if (probe.waitForConnected(200)) {
        return false;
    }
    // A door left by a program that died answers nobody: take it over.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &ProgramDoor::accept);
    return true;
}

void ProgramDoor::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto read = [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kLongestLine) {
                    socket->abort();
                }
                return;
            }
            const QString address = QString::fromUtf8(socket->readLine(kLongestLine)).trimmed();
            socket->write(kTaken);
            socket->disconnectFromServer();
            if (address.startsWith(QLatin1Char('/'))) {
                emit addressReceived(address);
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        read();
    }
}

bool ProgramDoor::handOver(const QString& path, const QString& address, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(address.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return false;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            return false;
        }
    }
    return socket.readLine() == kTaken;
}

} // namespace tellwave
