// Sign-in with a provider as a desktop program does it: the provider's page opened in the
// browser with PKCE, its answer taken on a loopback address, the identity token from the token
// endpoint handed to a real tellwave-server, which checks it against the provider's keys. The
// provider is a stand-in on 127.0.0.1, the browser a network client following its redirect.
#include "../../support/recordingservice.h"
#include "account/providersignin.h"
#include "account/signinformmodel.h"
#include "accountrig.h"
#include "support/standinprovider.h"
#include "support/testserver.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <ctime>
#include <memory>

using namespace tellwave;
using Answer = testing::RecordingService::Answer;
using Request = testing::RecordingService::Request;

namespace {

// initTestCase gives the server these same two values, so a token it accepts must name this issuer
// as iss and this client as aud.
constexpr const char* kIssuer = "https://id.example.test";
constexpr const char* kClientId = "tellwave-desktop";
// Codes may hold characters that a query must escape.
const QString kCode = QStringLiteral("4/a+b c");

// Computes a PKCE S256 challenge: SHA-256 of the verifier's Latin-1 bytes in unpadded base64url,
// so token() can compare it byte for byte with the challenge authorize() recorded.
QByteArray s256(const QString& verifier)
{
    return QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

class ProviderSignInTest : public QObject {
    Q_OBJECT

private:
    // Signs the identity tokens and serves the key set the server fetches through googleJwksUrl.
    server::test::StandInProvider m_keys;
    std::unique_ptr<server::test::TestServer> m_server;
    testing::RecordingService m_provider;
    QNetworkAccessManager m_browser;
    // Set by authorize() and read by token(), so an exchange can only pass after an authorize
    // request in this run; each new authorize request overwrites both.
    QString m_challenge;
    QString m_redirect;
    // The fixture and its handlers are shared by all tests, so each test sets this before starting
    // sign-in.
    bool m_refuse = false;

    std::string identityToken() const
    {
        // iat is now and exp is now + 600 seconds, so the token is current when the server checks
        // it.
        const std::int64_t now = std::time(nullptr);
        return m_keys.token({{"iss", kIssuer},
                             {"aud", kClientId},
                             {"sub", "77"},
                             {"email", "robin@example.com"},
                             {"email_verified", true},
                             {"name", "Robin Doe"},
                             {"iat", now},
                             {"exp", now + 600}});
    }

    Answer authorize(const Request& request)
    {
        const QUrlQuery query(QUrl(request.path).query());
        m_challenge = query.queryItemValue(QStringLiteral("code_challenge"));
        m_redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        const bool wellFormed =
            query.queryItemValue(QStringLiteral("response_type")) == QLatin1String("code") &&
            query.queryItemValue(QStringLiteral("client_id")) == QLatin1String(kClientId) &&
            query.queryItemValue(QStringLiteral("code_challenge_method")) ==
                QLatin1String("S256") &&
            query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded) ==
                QLatin1String("openid email profile") &&
            QUrl(m_redirect).host() == QLatin1String("127.0.0.1");
        QUrlQuery back;
        // A refusal still goes back through the redirect, with access_denied in place of a code.
        if (m_refuse || !wellFormed) {
            back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        } else {
            // Percent-encoded so the plus sign and the space reach the loopback address intact and
            // decode back to kCode in the form.
            back.addQueryItem(QStringLiteral("code"),
                              QString::fromLatin1(QUrl::toPercentEncoding(kCode)));
        }
        back.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state")));
        QUrl location(m_redirect);
        location.setQuery(back);
        // A 302 whose Location is the loopback address passes the answer to whatever follows the
        // redirect.
        return {302, {}, {{"Location", location.toEncoded()}}, false};
    }

    Answer token(const Request& request) const
    {
        const QUrlQuery form(QString::fromLatin1(request.body));
        const auto field = [&form](const char* name) {
            return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
        };
        // Any mismatch fails the exchange: the code must be kCode, the redirect the one
        // authorize() saw, and the verifier must hash to the recorded challenge.
        if (field("grant_type") != QLatin1String("authorization_code") || field("code") != kCode ||
            field("redirect_uri") != m_redirect || field("client_id") != QLatin1String(kClientId) ||
            s256(field("code_verifier")) != m_challenge.toLatin1()) {
            return {400, R"({"error":"invalid_grant"})", {}, false};
        }
        const nlohmann::json body = {{"access_token", "at-1"},
                                     {"token_type", "Bearer"},
                                     {"expires_in", 3600},
                                     {"id_token", identityToken()}};
        return {200, QByteArray::fromStdString(body.dump()), {}, false};
    }

    testing::SessionRig rig()
    {
        AccountSettings settings =
            testing::settingsFor(QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()));
        settings.google = {QUrl(m_provider.origin() + QStringLiteral("/authorize")),
                           QUrl(m_provider.origin() + QStringLiteral("/token")),
                           QStringLiteral("openid email profile")};
        return testing::SessionRig(settings);
    }

private slots:
    void initTestCase()
    {
        // One server serves every test, set to accept tokens signed by m_keys for kIssuer and
        // kClientId.
        m_server = std::make_unique<server::test::TestServer>([this](server::ServerOptions& o) {
            o.googleClientId = kClientId;
            o.googleJwksUrl = m_keys.jwksUrl();
            o.googleIssuer = kIssuer;
        });
        // The handlers capture this, so they read the current m_refuse and the last recorded
        // challenge and redirect.
        m_provider.handle(QStringLiteral("/authorize"),
                          [this](const Request& request) { return authorize(request); });
        m_provider.handle(QStringLiteral("/token"),
                          [this](const Request& request) { return token(request); });
    }

    // Stops the server once the last test has run, ahead of the fixture's own teardown.
    void cleanupTestCase() { m_server.reset(); }

    void theVerifierAnswersItsChallenge()
    {
        // Each call draws a new verifier, expected to be 43 characters.
        const QByteArray verifier = ProviderSignIn::newVerifier();
        QCOMPARE(verifier.size(), 43);
        QVERIFY(ProviderSignIn::newVerifier() != verifier);
        // The example of RFC 7636, appendix B.
        QCOMPARE(ProviderSignIn::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
                 QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }

    void theBrowsersAnswerSignsIn()
    {
        m_refuse = false;
        testing::SessionRig account = rig();
        SignInFormModel form;
        form.attach(account.session.get());
        form.start();
        // Waits until the form offers Google, which depends on what the service names.
        QTRY_VERIFY(form.google());
        QVERIFY(!form.apple()); // the service names no Apple id: no button
        QSignalSpy done(&form, &SignInFormModel::done);
        form.signInWith(QStringLiteral("google"));
        // opened collects the addresses the session asked a browser to open; exactly one, the
        // authorize page with its query, is expected.
        QTRY_COMPARE(account.opened.size(), 1);
        QCOMPARE(account.opened[0].toString(QUrl::RemoveQuery),
                 m_provider.origin() + QStringLiteral("/authorize"));
        // Fetching it runs authorize(), follows the 302 to the program's loopback listener, and
        // that listener's reply finishes the page with status 200.
        std::unique_ptr<QNetworkReply> page(m_browser.get(QNetworkRequest(account.opened[0])));
        // Ten seconds covers the code exchange and the server's token check that follow the visit.
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, 10000);
        QTRY_VERIFY(page->isFinished());
        QCOMPARE(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(form.error(), QString());
        const auto signIn = account.session->signIn();
        QVERIFY(signIn);
        QCOMPARE(signIn->user.email, std::string("robin@example.com"));
        QCOMPARE(signIn->user.name, std::string("Robin Doe"));
        QCOMPARE(m_provider.requestsTo(QStringLiteral("/token")).size(), 1);
    }

    void aPageTurnedDownInTheBrowserChangesNothing()
    {
        m_refuse = true;
        testing::SessionRig account = rig();
        SignInFormModel form;
        form.attach(account.session.get());
        form.start();
        QTRY_VERIFY(form.google());
        const int tokenRequests = m_provider.requestsTo(QStringLiteral("/token")).size();
        form.signInWith(QStringLiteral("google"));
        QTRY_COMPARE(account.opened.size(), 1);
        std::unique_ptr<QNetworkReply> page(m_browser.get(QNetworkRequest(account.opened[0])));
        QTRY_VERIFY(page->isFinished());
        // The loopback address closes with the answer; nothing more waits on it.
        QTcpSocket late;
        // m_redirect is the loopback address this attempt sent; a connection to its port is
        // expected to fail or be closed.
        late.connectToHost(QHostAddress::LocalHost, QUrl(m_redirect).port());
        QTRY_VERIFY(late.state() == QAbstractSocket::UnconnectedState);
        // A refusal in the browser leaves the form idle, with no error text, no session and no
        // exchange.
        QVERIFY(!form.busy());
        QCOMPARE(form.error(), QString());
        QVERIFY(!account.session->signIn());
        QCOMPARE(m_provider.requestsTo(QStringLiteral("/token")).size(), tokenRequests);
    }
};

QTEST_MAIN(ProviderSignInTest)
#include "providersignin_test.moc"
