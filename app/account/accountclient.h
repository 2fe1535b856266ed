#pragma once

#include "account/accountrules.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace tellwave {

class LocalStore;

/// What the account service answered: the body (an empty object when it was not JSON), the
/// status, and the "set-auth-token" header; or why there is no answer to use.
struct ServiceResult {
    std::optional<ServiceFailure> failure;
    nlohmann::json body = nlohmann::json::object();
    int status = 0;
    std::string authToken;

    [[nodiscard]] bool ok() const { return !failure; }
};

/// The one request routine every call to the account service goes through: JSON in and out at
/// the API origin, the stored bearer token, and a sign-out when a sync request made with the
/// stored token is refused.
class AccountClient final : public QObject {
    Q_OBJECT

public:
    /// Which token a request carries.
    enum class Token { Stored, None, Given };

    struct Request {
        QByteArray method = "POST";
        /// `/api/…`, with its query.
        QString path;
        nlohmann::json body = nlohmann::json::object();
        Token token = Token::Stored;
        /// For Token::Given: the token being signed out.
        std::string givenToken;
    };
    using Done = std::function<void(const ServiceResult&)>;
    /// Told the token of a sync request the service refused with 401.
    using Refused = std::function<void(const std::string& token)>;

    AccountClient(QNetworkAccessManager& network, QString origin, std::shared_ptr<LocalStore> store,
                  int timeoutMs, Refused refused, QObject* parent = nullptr);

    /// Sends the request; `done` runs once with the answer unless `receiver` has gone by then.
    void send(const Request& request, QObject* receiver, Done done);
    [[nodiscard]] const QString& origin() const { return m_origin; }

private:
    [[nodiscard]] std::string storedToken() const;

    QNetworkAccessManager& m_network;
    QString m_origin;
    std::shared_ptr<LocalStore> m_store;
    int m_timeoutMs;
    Refused m_refused;
};

} // namespace tellwave
