// The account's request routine and view models against a recording stand-in for the service on
// 127.0.0.1, for what the real service can't show: a service out of reach or silent, answers it
// never gives, a refused sync request, and the sign-in reaching other windows and processes.
#include "../../support/recordingservice.h"
#include "account/accountkeys.h"
#include "account/accountstatusmodel.h"
#include "account/feedbackformmodel.h"
#include "account/signinformmodel.h"
#include "accountrig.h"
#include "store/localsocketstorebus.h"
#include "store/sqlitekeyvaluefile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tellwave;
using Answer = testing::RecordingService::Answer;
using Mode = SignInFormModel::Mode;
using Link = SignInFormModel::Link;

namespace {

// A stored sign-in used as the starting state: token tok-1 for user u1.
const StoredSignIn kJo{"tok-1", {"u1", "jo@example.com", "Jo"}};

QString closedOrigin()
{
    // Listening on port 0 gets a free port from the system. The probe closes when this function
    // returns, so the origin names a port with nothing listening.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

// Builds an answer with a JSON body. The fourth field stays false; the silent case below sets it
// to true for a request that is taken but never answered.
Answer json(int status, const nlohmann::json& body,
            QList<QPair<QByteArray, QByteArray>> headers = {})
{
    return {status, QByteArray::fromStdString(body.dump()), std::move(headers), false};
}

// The body of a successful sign-in, with the given token and the fixed user u1.
nlohmann::json signInBody(const std::string& token)
{
    return {{"token", token},
            {"user", {{"id", "u1"}, {"email", "jo@example.com"}, {"name", "Jo"}}}};
}

// A password form ready to submit, the configuration read.
void fillPasswordForm(SignInFormModel& form)
{
    // Every caller's service either has emailed codes turned off or cannot be reached, so the form
    // stays in Password mode and no link needs following.
    form.start();
    QTRY_VERIFY(form.links().size() == 1); // the configuration came (or failed)
    form.setEmail(QStringLiteral("jo@example.com"));
    form.setPassword(QStringLiteral("right password"));
}

} // namespace

class AccountStandIn : public QObject {
    Q_OBJECT

private slots:
    void requestsCarryJsonAndTheStoredTokenOnlyWhereTheyShould()
    {
        testing::RecordingService service;
        service.answer(QStringLiteral("/api/config"), json(200, {{"emailCodes", false}}));
        service.answer(QStringLiteral("/api/feedback"), json(200, {{"ok", true}}));
        service.answer(QStringLiteral("/api/auth/sign-in/email"), json(200, signInBody("tok-2")));
        testing::SessionRig rig(testing::settingsFor(service.origin()));
        // Signed in before any request, so every request below could carry tok-1.
        rig.session->storeSignIn(kJo);

        FeedbackFormModel feedback;
        feedback.attach(rig.session.get(), false, QStringLiteral("linux"));
        feedback.setMessage(QStringLiteral("Hello"));
        // While signed in, a reply address is typed but not sent, as the missing email key shows.
        feedback.setEmail(QStringLiteral("ignored@example.com"));
        feedback.send();
        QTRY_VERIFY(feedback.sent());
        const auto sent = service.requestsTo(QStringLiteral("/api/feedback"))[0];
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(sent.headers.value("authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(!sent.json().contains("email"));

        SignInFormModel form;
        form.attach(rig.session.get());
        fillPasswordForm(form);
        form.submit();
        // Waited on, because the sign-in answer arrives through the event loop.
        QTRY_VERIFY(!form.busy());
        const auto config = service.requestsTo(QStringLiteral("/api/config"))[0];
        QCOMPARE(config.method, QByteArray("GET"));
        // The configuration is read with GET and without the token, even while signed in.
        QVERIFY(!config.headers.contains("authorization"));
        const auto signIn = service.requestsTo(QStringLiteral("/api/auth/sign-in/email"))[0];
        QVERIFY(!signIn.headers.contains("authorization")); // a sign-in stands on its own
        QVERIFY(signIn.json() ==
                nlohmann::json({{"email", "jo@example.com"}, {"password", "right password"}}));
        // The token from the answer replaces the stored tok-1.
        QCOMPARE(rig.session->signIn()->token, std::string("tok-2"));
    }

    void aServiceOutOfReachOrSilentIsToldApartFromItsFailures()
    {
        const QString cantReach =
            QStringLiteral("Can’t reach Tellwave right now. Check your connection and try again.");
        // A closed port: the connection is refused, and both forms must report the service as out
        // of reach.
        testing::SessionRig gone(testing::settingsFor(closedOrigin()));
        SignInFormModel form;
        form.attach(gone.session.get());
        fillPasswordForm(form);
        form.submit();
        QTRY_VERIFY(!form.busy());
        QCOMPARE(form.error(), cantReach);
        QCOMPARE(form.email(), QStringLiteral("jo@example.com")); // nothing typed is lost
        QCOMPARE(form.password(), QStringLiteral("right password"));
        FeedbackFormModel feedback;
        feedback.attach(gone.session.get(), false, QStringLiteral("linux"));
        feedback.setMessage(QStringLiteral("Kept for another try"));
        feedback.send();
        QTRY_VERIFY(!feedback.sending());
        // The feedback form uses the same out-of-reach message as the sign-in form and keeps its
        // message for another try.
        QCOMPARE(feedback.error(), cantReach);
        QCOMPARE(feedback.message(), QStringLiteral("Kept for another try"));
        QVERIFY(!feedback.sent());

        // A service that takes the request and says nothing lets the form go after a while.
        testing::RecordingService silent;
        silent.answer(QStringLiteral("/api/config"), json(200, {{"emailCodes", false}}));
        // The fourth field set to true: the service takes the sign-in request and never answers
        // it.
        silent.answer(QStringLiteral("/api/auth/sign-in/email"), {200, {}, {}, true});
        testing::SessionRig waiting(testing::settingsFor(silent.origin(), 300));
        SignInFormModel patient;
        patient.attach(waiting.session.get());
        fillPasswordForm(patient);
        patient.submit();
        QVERIFY(patient.busy());
        QElapsedTimer clock;
        clock.start();
        // QTRY with a five-second limit. The elapsed check below shows the form waited before
        // giving up, and a silent service gets the same message as a closed port.
        QTRY_VERIFY_WITH_TIMEOUT(!patient.busy(), 5000);
        QVERIFY(clock.elapsed() >= 250);
        QCOMPARE(patient.error(), cantReach);
    }

    void answersTheServiceNeverGivesAreStillTold()
    {
        // One malformed or unusual sign-in answer: a name for failure messages, the answer, the
        // expected error, and the token expected to be stored, or none.
        struct Case {
            const char* name;
            Answer answer;
            QString error;
            std::optional<std::string> token;
        };
        // An HTML 502 shows the status code; an error field is shown as written; a missing token
        // or user fails the sign-in. The set-auth-token header wins over the token in the body.
        const Case cases[] = {
            {"not JSON",
             {502, "<html>Bad gateway</html>", {{"Content-Type", "text/html"}}, false},
             QStringLiteral("Request failed (502)"),
             std::nullopt},
            {"an error field", json(403, {{"error", "Forbidden here"}}),
             QStringLiteral("Forbidden here"), std::nullopt},
            {"no token", json(200, {{"user", {{"id", "u1"}}}}),
             QStringLiteral("Sign-in did not complete. Please try again."), std::nullopt},
            {"no user", json(200, {{"token", "t"}}),
             QStringLiteral("Sign-in did not complete. Please try again."), std::nullopt},
            {"the token in the header",
             json(200, signInBody("body-token"), {{"set-auth-token", "header-token"}}), QString(),
             "header-token"},
        };
        // Each case gets a new service and rig, so no sign-in from an earlier case is left behind.
        for (const Case& c : cases) {
            testing::RecordingService service;
            service.answer(QStringLiteral("/api/config"), json(200, {{"emailCodes", false}}));
            service.answer(QStringLiteral("/api/auth/sign-in/email"), c.answer);
            testing::SessionRig rig(testing::settingsFor(service.origin()));
            SignInFormModel form;
            form.attach(rig.session.get());
            fillPasswordForm(form);
            form.submit();
            QTRY_VERIFY2(!form.busy(), c.name);
            QVERIFY2(form.error() == c.error, qPrintable(form.error()));
            const auto signIn = rig.session->signIn();
            // A sign-in is stored exactly when the case expects a token.
            QVERIFY2(signIn.has_value() == c.token.has_value(), c.name);
            if (c.token) {
                QCOMPARE(signIn->token, *c.token);
            }
        }

        struct Sent {
            Answer answer;
            QString error;
        };
        // A 500 gives a generic later-message and hides the service's text; a 429 shows the
        // service's message; a 404 with an empty body gives the plain generic message.
        const Sent feedbackCases[] = {
            {json(500, {{"message", "Boom"}}),
             QStringLiteral("Couldn’t send that right now. Please try again in a minute.")},
            {json(429, {{"message", "Slow down, please."}}), QStringLiteral("Slow down, please.")},
            {json(404, nlohmann::json::object()),
             QStringLiteral("Couldn’t send that. Please try again.")},
        };
        for (const Sent& c : feedbackCases) {
            testing::RecordingService service;
            service.answer(QStringLiteral("/api/feedback"), c.answer);
            testing::SessionRig rig(testing::settingsFor(service.origin()));
            FeedbackFormModel feedback;
            feedback.attach(rig.session.get(), false, QStringLiteral("linux"));
            feedback.setMessage(QStringLiteral("Hello"));
            feedback.send();
            QTRY_VERIFY(!feedback.sending());
            QCOMPARE(feedback.error(), c.error);
        }
    }

    void aRefusedSyncRequestSignsOutOnlyTheSignInItWasMadeWith()
    {
        testing::RecordingService service;
        service.answer(QStringLiteral("/api/sync/pull"), json(401, {{"message", "Unauthorized"}}));
        service.answer(QStringLiteral("/api/handoff"), json(401, {{"message", "Unauthorized"}}));
        testing::SessionRig rig(testing::settingsFor(service.origin()));
        QList<int> statuses;
        // Sends a bare request straight through the client, with no context object, and records
        // the status of each answer in order.
        const auto send = [&](const QByteArray& method, const QString& path) {
            AccountClient::Request request;
            request.method = method;
            request.path = path;
            rig.session->client().send(
                request, nullptr, [&](const ServiceResult& result) { statuses << result.status; });
        };

        rig.session->storeSignIn(kJo);
        // A 401 from handoff leaves the sign-in in place; only a refused sync request signs out.
        send("POST", QStringLiteral("/api/handoff"));
        QTRY_COMPARE(statuses, QList<int>{401});
        QVERIFY(rig.session->signIn()); // other calls leave the sign-in alone

        // Refused while a newer sign-in came: that one stays.
        send("GET", QStringLiteral("/api/sync/pull?since=0"));
        rig.session->storeSignIn(StoredSignIn{"tok-2", kJo.user});
        QTRY_COMPARE(statuses.size(), 2);
        QCOMPARE(rig.session->signIn()->token, std::string("tok-2"));

        rig.events.clear();
        // This pull is sent with tok-2, so its 401 clears the sign-in and raises the auth event.
        send("GET", QStringLiteral("/api/sync/pull?since=0"));
        QTRY_COMPARE(statuses.size(), 3);
        QVERIFY(!rig.session->signIn());
        QCOMPARE(rig.events, QStringList{QStringLiteral("tellwave:auth")});
        // Index 1 is the second pull, which shows it went out with tok-2.
        QCOMPARE(
            service.requestsTo(QStringLiteral("/api/sync/pull"))[1].headers.value("authorization"),
            QByteArray("Bearer tok-2"));
    }

    void theConfigurationIsSharedAndAFailureForgotten()
    {
        testing::RecordingService service;
        service.answer(QStringLiteral("/api/config"), json(503, {{"message", "Later"}}));
        testing::SessionRig rig(testing::settingsFor(service.origin()));
        QList<ServiceConfig> seen;
        const auto ask = [&] {
            rig.session->readConfig(nullptr, [&](const ServiceConfig& config) { seen << config; });
        };
        // Two reads asked before any answer share one request, and both callbacks are called.
        ask();
        ask();
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(service.requestsTo(QStringLiteral("/api/config")).size(), 1);
        // A failed read gives a default ServiceConfig and is not kept, so the next read asks
        // again.
        QCOMPARE(seen[0], ServiceConfig{});

        service.answer(QStringLiteral("/api/config"),
                       json(200, {{"emailCodes", true}, {"google", "g-id"}, {"apple", nullptr}}));
        ask();
        QTRY_COMPARE(seen.size(), 3);
        QCOMPARE(service.requestsTo(QStringLiteral("/api/config")).size(), 2);
        QCOMPARE(seen[2], (ServiceConfig{true, "g-id", std::nullopt}));
        ask();
        // A kept configuration is handed back synchronously, with no new request.
        QCOMPARE(seen.size(), 4); // kept: at once, without a request
        QCOMPARE(service.requestsTo(QStringLiteral("/api/config")).size(), 2);

        // What the form makes of it: the Google button alone, in the code and password modes.
        SignInFormModel form;
        form.attach(rig.session.get());
        form.start();
        // Code mode straight from start(), because the configuration is kept.
        QCOMPARE(form.mode(), Mode::Code);
        QVERIFY(form.providers());
        QVERIFY(form.google());
        QVERIFY(!form.apple());
        form.follow(Link::UsePassword);
        QVERIFY(form.google());
        form.follow(Link::CreateAccount);
        // The create-account mode shows no providers; BackToSignIn returns to Code mode.
        QVERIFY(!form.providers());
        form.follow(Link::BackToSignIn);
        QCOMPARE(form.mode(), Mode::Code);
    }

    void aShortNewPasswordSendsNothing()
    {
        testing::RecordingService service;
        service.answer(QStringLiteral("/api/config"), json(200, {{"emailCodes", false}}));
        testing::SessionRig rig(testing::settingsFor(service.origin()));
        SignInFormModel form;
        form.attach(rig.session.get());
        fillPasswordForm(form);
        form.follow(Link::CreateAccount);
        form.setPassword(QStringLiteral("1234567"));
        form.submit();
        QCOMPARE(form.error(), QStringLiteral("Use at least 8 characters for your password."));
        // The short pause gives any request that was sent time to be recorded before the count.
        QTest::qWait(100);
        // The only request is the configuration read from fillPasswordForm.
        QCOMPARE(service.requests().size(), 1); // the configuration alone
    }

    void aProblemReportNeverCarriesTheToken()
    {
        testing::RecordingService service;
        service.answer(QStringLiteral("/api/report"), json(200, {{"ok", true}}));
        testing::SessionRig rig(testing::settingsFor(service.origin()));
        rig.session->storeSignIn(StoredSignIn{"secret-token", kJo.user});
        // The token's text appears in both the message and the stack. The checks below show that
        // no copy of it leaves the process, and that the message has it replaced by [token].
        rig.session->reportProblem("window", "Error: bad secret-token here",
                                   std::string("at secret-token.qml:1:1"));
        QTRY_COMPARE(service.requestsTo(QStringLiteral("/api/report")).size(), 1);
        const auto report = service.requestsTo(QStringLiteral("/api/report"))[0];
        QVERIFY(!report.headers.contains("authorization"));
        QVERIFY(!report.body.contains("secret-token"));
        QVERIFY(report.json()["message"] == "[window] Error: bad [token] here");
    }

    void theSignInAndItsSyncStatusReachEveryWindow()
    {
        testing::SessionRig here(testing::settingsFor(closedOrigin()));
        // A second session on another window of the same hub, so the two share a store. Both
        // origins are closed, so nothing here depends on a service.
        testing::SessionRig there(testing::settingsFor(closedOrigin()),
                                  here.stores.hub->openWindow());
        AccountStatusModel shown;
        shown.attach(there.session.get());
        QSignalSpy changed(there.session.get(), &AccountSession::signInChanged);
        QVERIFY(!shown.signedIn());

        // Storing the sign-in in one window reaches the other window's session through the shared
        // store.
        here.session->storeSignIn(kJo);
        QCOMPARE(here.events, QStringList{QStringLiteral("tellwave:auth")});
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(there.events.isEmpty()); // the event is raised where the change was made
        QVERIFY(shown.signedIn());
        QCOMPARE(shown.email(), QStringLiteral("jo@example.com"));
        QCOMPARE(shown.syncText(), QStringLiteral("Not synced yet"));
        QCOMPARE(shown.deskDot(), AccountStatusModel::Dot::Online);

        // An entry in the cloud outbox, written from the other window, turns the status to waiting
        // and the desk dot to Offline.
        there.store->writeStored(accountkeys::kCloudOutbox,
                                 nlohmann::json{{"s1", {{"deleted", false}, {"baseVersion", 0}}}});
        QCOMPARE(shown.syncText(), QStringLiteral("Waiting to sync"));
        QCOMPARE(shown.deskDot(), AccountStatusModel::Dot::Offline);
        // An error status shows the retrying text and the Reconnecting dot.
        there.session->setSyncStatus({SyncStatus::State::error, std::nullopt, "500"});
        QCOMPARE(shown.syncText(), QStringLiteral("Sync problem · retrying"));
        QCOMPARE(shown.deskDot(), AccountStatusModel::Dot::Reconnecting);

        shown.signOut();
        QVERIFY(!shown.signedIn());
        // Signing out from the model also resets that session's sync status to its default, and
        // the sign-out reaches the first window.
        QCOMPARE(there.session->syncStatus(), SyncStatus{});
        QTRY_VERIFY(!here.session->signIn());
    }

    void theSignInReachesOtherProcessesThroughTheStore()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString storeFile = dir.filePath(QStringLiteral("store.sqlite3"));
        const QString busFolder = dir.filePath(QStringLiteral("bus"));
        // The bus lives in a folder the peer process is also given, so both processes use the same
        // bus and store file.
        auto bus = std::make_shared<LocalSocketStoreBus>(busFolder);
        QVERIFY(bus->start());
        StoreHub hub(std::make_shared<SqliteKeyValueFile>(storeFile.toStdString()), bus,
                     [](std::function<void()> task) {
                         QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
                     });
        testing::SessionRig rig(testing::settingsFor(closedOrigin()), hub.openWindow());
        QSignalSpy changed(rig.session.get(), &AccountSession::signInChanged);

        QProcess peer;
        // The peer program is started with the same store file and bus folder, and takes one
        // command per line on stdin.
        peer.start(QStringLiteral(TELLWAVE_STORE_PEER), {storeFile, busFolder});
        QVERIFY(peer.waitForStarted());
        // Waits up to five seconds for a full line and returns it trimmed; on a timeout the result
        // is empty and the comparison fails.
        const auto hear = [&peer] {
            QElapsedTimer timer;
            timer.start();
            while (!peer.canReadLine() && timer.elapsed() < 5000) {
                peer.waitForReadyRead(50);
            }
            return peer.readLine().trimmed();
        };
        QCOMPARE(hear(), QByteArray("ready"));
        peer.write("watch tellwave.auth\n");
        QCOMPARE(hear(), QByteArray("watching tellwave.auth"));

        rig.session->storeSignIn(kJo);
        const QByteArray line = hear();
        // The peer's watcher sees the new auth value, which contains the token.
        QVERIFY2(line.startsWith("changed tellwave.auth ") && line.contains("\"tok-1\""),
                 line.constData());

        // Signed out in the other process: signed out here too.
        changed.clear();
        peer.write("write tellwave.auth null\n");
        // The peer's own watcher reports the write before the peer confirms it, so the lines are
        // read in that order.
        QCOMPARE(hear(), QByteArray("changed tellwave.auth null")); // its own watcher first
        QCOMPARE(hear(), QByteArray("wrote tellwave.auth"));
        // The null written by the peer reaches this process through the bus and signs the session
        // out.
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(!rig.session->signIn());
        peer.write("quit\n");
        QVERIFY(peer.waitForFinished(5000));
    }
};

QTEST_MAIN(AccountStandIn)
#include "accountstandin_test.moc"
