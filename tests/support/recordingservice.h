#pragma once

// A stand-in for the account service on 127.0.0.1: it records every request and answers each
// path as the test says (by default 404), for tests that look at what the program sent.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

namespace tellwave::testing {

class RecordingService : public QObject {
public:
    struct Request {
        QByteArray method;
        QString path;
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;

        [[nodiscard]] nlohmann::json json() const
        {
            return nlohmann::json::parse(body.toStdString(), nullptr, false);
        }
    };
    struct Answer {
        int status = 404;
        QByteArray body = R"({"message":"Not found"})";
        QList<QPair<QByteArray, QByteArray>> headers;
        /// Never answer: the connection stays open and silent.
        bool silent = false;
    };

    RecordingService()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    [[nodiscard]] QString origin() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    using Handler = std::function<Answer(const Request&)>;

    /// How `path` (without its query) is answered from now on.
    void answer(const QString& path, Answer answer)
    {
        m_handlers[path] = [answer](const Request&) { return answer; };
    }
    /// The same, worked out from each request.
    void handle(const QString& path, Handler handler) { m_handlers[path] = std::move(handler); }
    [[nodiscard]] const QList<Request>& requests() const { return m_requests; }
    [[nodiscard]] QList<Request> requestsTo(const QString& path) const
    {
        QList<Request> found;
        for (const Request& request : m_requests) {
            if (request.path.section(QLatin1Char('?'), 0, 0) == path) {
                found << request;
            }
        }
        return found;
    }

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        Request request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = QString::fromUtf8(first.value(1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
            }
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer.size() < headEnd + 4 + length) {
            return;
        }
        request.body = buffer.mid(headEnd + 4, length);
        m_buffers.remove(socket);
        m_requests << request;
        const Handler handler = m_handlers.value(request.path.section(QLatin1Char('?'), 0, 0));
        const Answer answer = handler ? handler(request) : Answer{};
        if (answer.silent) {
            return;
        }
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n";
        const bool typed =
            std::any_of(answer.headers.begin(), answer.headers.end(), [](const auto& header) {
                return header.first.toLower() == "content-type";
            });
        if (!typed) {
            reply += "Content-Type: application/json\r\n";
        }
        reply += "Connection: close\r\n";
        for (const auto& [name, value] : answer.headers) {
            reply += name + ": " + value + "\r\n";
        }
        reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
        socket->write(reply + answer.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QString, Handler> m_handlers;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
};

} // namespace tellwave::testing
