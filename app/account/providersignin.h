#pragma once

#include "account/accountsettings.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QNetworkAccessManager;
class QOAuth2AuthorizationCodeFlow;
class QOAuthHttpServerReplyHandler;

namespace tellwave {

/// Sign-in with a provider from a native window: the provider's page in the user's browser
/// (authorisation code with PKCE), its answer taken on a loopback address of this machine, and
/// the identity token from the token endpoint's answer.
class ProviderSignIn final : public QObject {
    Q_OBJECT

public:
    ProviderSignIn(QNetworkAccessManager& network, std::function<void(const QUrl&)> openBrowser,
                   int waitMs, QObject* parent = nullptr);
    ~ProviderSignIn() override;
    Q_DISABLE_COPY_MOVE(ProviderSignIn)

    /// Opens the provider's page; `identityToken` or `failed` follows. A sign-in still waiting
    /// is given up first.
    void start(const QString& provider, const QString& clientId,
               const ProviderEndpoints& endpoints);
    [[nodiscard]] bool waiting() const { return m_flow != nullptr; }

    /// A PKCE code verifier: 43 characters of the unreserved set.
    [[nodiscard]] static QByteArray newVerifier();
    /// Its S256 challenge.
    [[nodiscard]] static QByteArray challengeFor(const QByteArray& verifier);

signals:
    void identityToken(const QString& provider, const QString& token);
    /// Cancelled in the browser, refused, or no answer in time.
    void failed();

private:
    void finish(const QString& token);

    QNetworkAccessManager& m_network;
    std::function<void(const QUrl&)> m_openBrowser;
    QTimer m_wait;
    QString m_provider;
    QByteArray m_verifier;
    QOAuth2AuthorizationCodeFlow* m_flow = nullptr;
    QOAuthHttpServerReplyHandler* m_handler = nullptr;
};

} // namespace tellwave
