/*
 * Keeps one WebSocket to the relay for the current token. sync reads the token and starts over
 * when it changed. connectNow builds the address and opens a fresh socket. socketGone turns a
 * close or an error into a timed retry, using the delay function and the count of failures in a
 * row. Each socket's handlers first check that it is still `m_socket`, so signals from a replaced
 * socket are ignored.
 */
#include "link/relaylink.h"

#include "link/relayrules.h"

#include <QDateTime>
#include <QUrl>
#include <QWebSocket>

#include <utility>

namespace tellwave {

RelayLink::RelayLink(Setup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{
    if (!m_setup.delay) {
        m_setup.delay = relayReconnectDelay;
    }
    if (!m_setup.clock) {
        m_setup.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RelayLink::connectNow);
}

RelayLink::~RelayLink()
{
    close();
}

void RelayLink::send(const std::string& text)
{
    if (isOpen()) {
        m_socket->sendTextMessage(QString::fromStdString(text));
    }
}

void RelayLink::setHandler(TextHandler handler)
{
    m_handler = std::move(handler);
}

bool RelayLink::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void RelayLink::sync()
{
    std::string token = m_setup.token ? m_setup.token() : std::string();
    // The same token with neither a socket nor a pending retry, for instance after an unusable
    // address, still tries to connect.
    if (token == m_token && (m_socket || m_timer.isActive())) {
        return;
    }
    m_token = std::move(token);
    m_attempt = 0; // a new sign-in starts the delays afresh
    close();
    connectNow();
}

void RelayLink::connectNow()
{
    // Stopped so a manual connect is not followed by the pending timer's connect.
    m_timer.stop();
    if (m_token.empty()) {
        return;
    }
    const std::string address =
        relayAddress(m_setup.apiOrigin.toStdString(), m_token, m_setup.deviceId);
    if (address.empty()) {
        return; // an origin the relay cannot be reached at: nothing to retry either
    }
    if (m_socket) {
        // Its signals are cut before the abort, so the old socket's disconnect cannot reach
        // socketGone.
        QWebSocket* old = std::exchange(m_socket, nullptr);
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket == m_socket) {
            m_attempt = 0;
            emit opened();
        }
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket == m_socket && m_handler) {
            const QByteArray bytes = text.toUtf8();
            m_handler(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                      m_setup.clock());
        }
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { socketGone(socket); });
    // A failure may raise both error and disconnected; the second call finds `m_socket` changed
    // and returns.
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) { socketGone(socket); });
    socket->open(QUrl(QString::fromStdString(address)));
}

void RelayLink::socketGone(QWebSocket* socket)
{
    if (socket != m_socket) {
        return; // replaced or closed on purpose: it schedules nothing
    }
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (m_token.empty()) {
        emit closed(-1);
        return;
    }
    // The first failure uses count 0; the count then grows until a connection opens and resets it.
    const std::int64_t wait = m_setup.delay(m_attempt);
    ++m_attempt;
    m_timer.start(static_cast<int>(wait));
    emit closed(wait);
}

void RelayLink::close()
{
    m_timer.stop();
    // Signals are cut before closing, so this deliberate close schedules no retry.
    if (QWebSocket* socket = std::exchange(m_socket, nullptr)) {
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
}

} // namespace tellwave
