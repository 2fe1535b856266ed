#pragma once

#include "link/linktransport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

class QWebSocket;

namespace tellwave {

/// One link's WebSocket to the account service's relay, which passes its text frames to every
/// other connection of the signed-in account. Closed without a sign-in; while there is one, a
/// closed socket is opened again after 1, 2, 5, then 10 s for ever. Nothing is queued: a text
/// sent while the socket is not open is lost, and the link's own repetition covers it.
class RelayLink final : public QObject, public IRemoteTransport {
    Q_OBJECT

public:
    struct Setup {
        /// The link's `selfId`.
        std::string deviceId;
        /// The account service's origin (`https://…`).
        QString apiOrigin;
        /// The stored sign-in's bearer token, empty when signed out; read at every `sync`.
        std::function<std::string()> token;
        /// Milliseconds since epoch, handed to the link with each text.
        std::function<std::int64_t()> clock;
        /// How long to wait before the next connection after `failures` in a row.
        std::function<std::int64_t(int failures)> delay;
    };

    explicit RelayLink(Setup setup, QObject* parent = nullptr);
    ~RelayLink() override;
    Q_DISABLE_COPY_MOVE(RelayLink)

    void send(const std::string& text) override;
    void setHandler(TextHandler handler) override;

    /// Reads the token again: the same one with a socket or a pending reconnection changes
    /// nothing; otherwise the old socket goes and, with a token, a new one opens at once.
    void sync();
    /// Opens the socket now, when there is a token.
    void connectNow();
    /// Cancels the pending reconnection and closes the socket; nothing is scheduled after it.
    void close();

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] bool reconnectPending() const { return m_timer.isActive(); }
    /// Connections that failed in a row since the last open.
    [[nodiscard]] int attempt() const { return m_attempt; }
    [[nodiscard]] const std::string& deviceId() const { return m_setup.deviceId; }

signals:
    void opened();
    /// The current socket closed; `delayMs` is the wait before the next try, or -1 for none.
    void closed(qint64 delayMs);

private:
    void socketGone(QWebSocket* socket);

    Setup m_setup;
    QPointer<QWebSocket> m_socket;
    TextHandler m_handler;
    int m_attempt = 0;
    QTimer m_timer;
    std::string m_token;
};

} // namespace tellwave
