/*
 * Sends every account-service request and turns its reply into a ServiceResult. send builds the
 * request from the client's origin and the request's path, adds a bearer token taken from the
 * local store or from the request, and connects two handlers to the reply's finished signal. The
 * first schedules the reply's deletion. The second reads the reply through readAnswer, tells the
 * refused callback about a 401 on a request that carried the stored token, and then hands the
 * result to done.
 */
#include "account/accountclient.h"

#include "account/accountkeys.h"
#include "store/localstore.h"
#include "util/storedjson.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <utility>

namespace tellwave {

namespace {

// The body is kept only when it parses as a JSON object; otherwise it stays the default empty
// object, so callers can look up keys without checking its type. The token header is read even on
// failure statuses, and an absent header gives an empty string.
ServiceResult readAnswer(QNetworkReply& reply)
{
    ServiceResult result;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // In this case status stays 0 and neither body nor token is read, so a caller testing the
    // status sees 0, never a real HTTP code.
    if (!status.isValid()) {
        // No answer at all: refused, unreachable, or nothing in time.
        result.failure = ServiceFailure::network();
        return result;
    }
    result.status = status.toInt();
    const auto body = parseStoredJson(reply.readAll().toStdString());
    if (body && body->is_object()) {
        result.body = *body;
    }
    result.authToken = reply.rawHeader(QByteArrayLiteral("set-auth-token")).toStdString();
    // Only 2xx counts as success: for example, 204 leaves failure empty, while 401 or 500 build a
    // failure from the parsed body and the status.
    if (result.status < 200 || result.status >= 300) {
        result.failure = failureFromAnswer(result.body, result.status);
    }
    return result;
}

} // namespace

AccountClient::AccountClient(QNetworkAccessManager& network, QString origin,
                             std::shared_ptr<LocalStore> store, int timeoutMs, Refused refused,
                             QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_origin(std::move(origin))
    , m_store(std::move(store))
    , m_timeoutMs(timeoutMs)
    , m_refused(std::move(refused))
{}

// Reads the stored sign-in anew for each request, so a sign-in or sign-out made since the last
// request is picked up; a store with no sign-in gives an empty string, which send treats as no
// token.
std::string AccountClient::storedToken() const
{
    const auto signIn = readStoredSignIn(m_store->readStored(accountkeys::kAuth));
    return signIn ? signIn->token : std::string();
}

void AccountClient::send(const Request& request, QObject* receiver, Done done)
{
    QNetworkRequest outgoing(QUrl(m_origin + request.path));
    outgoing.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A silent service must not leave a form busy: nothing arriving for this long ends it.
    outgoing.setTransferTimeout(m_timeoutMs);
    std::string token;
    switch (request.token) {
    case Token::Stored:
        token = storedToken();
        break;
    case Token::Given:
        token = request.givenToken;
        break;
    case Token::None:
        break;
    }
    // An empty token sends no Authorization header at all, whether it came from Token::None, from
    // no stored sign-in or from an empty given token.
    if (!token.empty()) {
        outgoing.setRawHeader(QByteArrayLiteral("Authorization"),
                              QByteArrayLiteral("Bearer ") + QByteArray::fromStdString(token));
    }
    // GET and HEAD go without a body; every other method sends the request's JSON compactly, with
    // invalid UTF-8 replaced instead of making the dump throw.
    const bool withBody = request.method != "GET" && request.method != "HEAD";
    const QByteArray data =
        withBody ? QByteArray::fromStdString(
                       request.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
                 : QByteArray();
    QNetworkReply* reply = withBody ? m_network.sendCustomRequest(outgoing, request.method, data)
                                    : m_network.sendCustomRequest(outgoing, request.method);
    // deleteLater only deletes once control returns to the event loop, so the reply is still alive
    // when the handler connected below reads it during the same finished emission.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);

    // The refusal callback is armed only when the stored token was actually sent and
    // signsOutWhenRefused accepts the path; a Given token, as sign-out uses, never arms it.
    const bool refusesSync = request.token == Token::Stored && !token.empty() &&
                             signsOutWhenRefused(request.path.toStdString());
    // Guarded rather than used as the connection's context: the sign-out below happens even
    // when the caller has gone, and the caller never hears of a reply the client did not read.
    const QPointer<AccountClient> client(this);
    const QPointer<QObject> target(receiver);
    connect(reply, &QNetworkReply::finished, reply,
            [client, target, hasTarget = receiver != nullptr, reply, refusesSync, token,
             done = std::move(done)] {
                const ServiceResult result = readAnswer(*reply);
                // The refusal is handled before the caller check, so it still happens when the
                // receiver has been destroyed or no done was given.
                if (result.status == 401 && refusesSync && !client.isNull() && client->m_refused) {
                    client->m_refused(token);
                }
                // A null receiver means the answer is wanted regardless; a receiver that was given
                // and has since been destroyed drops the answer, as does an empty done.
                if ((hasTarget && target.isNull()) || !done) {
                    return;
                }
                done(result);
            });
}

} // namespace tellwave
