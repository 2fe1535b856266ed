/*
 * Runs one browser sign-in at a time, using the OAuth 2 authorisation code flow with PKCE. start
 * makes a new verifier, a loopback reply handler and a code flow that adds the challenge to the
 * browser request and the verifier to the token request, then starts the wait timer and the grant.
 * A grant, an error, a failed request or the timer each reach finish. finish tears the handler and
 * flow down and emits either identityToken or failed.
 */
#include "account/providersignin.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QMultiMap>
#include <QNetworkAccessManager>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>
#include <QUrl>

#include <utility>

namespace tellwave {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

ProviderSignIn::ProviderSignIn(QNetworkAccessManager& network,
                               std::function<void(const QUrl&)> openBrowser, int waitMs,
                               QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_openBrowser(std::move(openBrowser))
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(waitMs);
    connect(&m_wait, &QTimer::timeout, this, [this] { finish({}); });
}

ProviderSignIn::~ProviderSignIn() = default;

QByteArray ProviderSignIn::newVerifier()
{
    // 32 random bytes: 256 bits, 43 characters once encoded.
    QByteArray random(32, Qt::Uninitialized);
    for (char& byte : random) {
        // The system generator draws from the operating system's secure source; bounded(256) gives
        // 0 to 255.
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    }
    return random.toBase64(kBase64Url);
}

QByteArray ProviderSignIn::challengeFor(const QByteArray& verifier)
{
    // SHA-256 gives 32 bytes, so the challenge is also 43 characters.
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toBase64(kBase64Url);
}

void ProviderSignIn::start(const QString& provider, const QString& clientId,
                           const ProviderEndpoints& endpoints)
{
    if (m_flow != nullptr) {
        // The earlier sign-in ends as failed before the new one begins.
        finish({});
    }
    m_provider = provider;
    m_verifier = newVerifier();
    // Only this machine may answer: the code arrives on 127.0.0.1, never on the network.
    m_handler = new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, this);
    // Port 0 lets the system pick a free port; if none can be bound, the sign-in fails at once.
    if (!m_handler->isListening()) {
        finish({});
        return;
    }
    m_handler->setCallbackText(QStringLiteral("You can close this page and go back to Tellwave."));
    m_flow = new QOAuth2AuthorizationCodeFlow(clientId, endpoints.authorize, endpoints.token,
                                              &m_network, this);
    m_flow->setScope(endpoints.scope);
    m_flow->setReplyHandler(m_handler);
    m_flow->setModifyParametersFunction(
        [verifier = m_verifier](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* values) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                values->insert(QStringLiteral("code_challenge"), challengeFor(verifier));
                values->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                // The code comes back as the browser sent it, still percent-encoded.
                const QByteArray code = values->value(QStringLiteral("code")).toByteArray();
                values->replace(QStringLiteral("code"), QUrl::fromPercentEncoding(code));
                values->insert(QStringLiteral("code_verifier"), verifier);
            }
        });
    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl& url) {
        if (m_openBrowser) {
            m_openBrowser(url);
        }
    });
    // A grant without an id_token gives an empty string, which finish treats as failure.
    connect(m_flow, &QAbstractOAuth::granted, this,
            [this] { finish(m_flow->extraTokens().value(QStringLiteral("id_token")).toString()); });
    connect(m_flow, &QAbstractOAuth2::error, this, [this] { finish({}); });
    connect(m_flow, &QAbstractOAuth::requestFailed, this, [this] { finish({}); });
    // The timer runs before grant, so a page that never answers still ends in failed after waitMs.
    m_wait.start();
    m_flow->grant();
}

void ProviderSignIn::finish(const QString& token)
{
    m_wait.stop();
    if (m_handler != nullptr) {
        m_handler->close();
    }
    // Deleted later: this runs inside the flow's own signals.
    if (m_flow != nullptr) {
        // Disconnected so a later signal from the dying flow cannot finish a second time.
        m_flow->disconnect(this);
        m_flow->deleteLater();
        m_flow = nullptr;
    }
    if (m_handler != nullptr) {
        m_handler->deleteLater();
        m_handler = nullptr;
    }
    if (token.isEmpty()) {
        emit failed();
    } else {
        emit identityToken(m_provider, token);
    }
}

} // namespace tellwave
