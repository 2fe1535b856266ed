// The account's client side against a real tellwave-server on 127.0.0.1, with its emailed codes
// read from the mail it writes: sign-up, codes, passwords, sign-out, the configuration, handoff,
// feedback and problem reports.
#include "account/accountkeys.h"
#include "account/accountmodule.h"
#include "account/feedbackformmodel.h"
#include "account/handoffmodel.h"
#include "account/signinformmodel.h"
#include "accountrig.h"
#include "loopbackport.h"
#include "shell/nullshellservices.h"
#include "shell/windowcontext.h"
#include "support/apiclient.h"
#include "support/testserver.h"

#include <sqlite3.h>

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <string>
#include <vector>

using namespace tellwave;
using Mode = SignInFormModel::Mode;
using Link = SignInFormModel::Link;
using server::test::ApiClient;
using server::test::TestServer;

namespace {

/// Rows of the service's database, each as its columns' texts ("" for NULL).
std::vector<std::vector<std::string>> rows(const TestServer& server, const std::string& sql)
{
    // Any failure to open the file or prepare the statement leaves the result empty, so callers
    // see such a failure as zero rows rather than as an error.
    std::vector<std::vector<std::string>> found;
    sqlite3* db = nullptr;
    // The file is opened read-only, so checking rows never writes into the database the running
    // server is using.
    if (sqlite3_open_v2(server.database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        // The server may be writing while a test reads. The busy timeout makes SQLite retry a
        // locked database for up to five seconds instead of failing the step at once.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<std::string> row;
                // Columns are read in the order of the SELECT list, so callers index by position;
                // in the feedback query, [1][5] is the second row's account_id.
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const auto* text = sqlite3_column_text(statement, i);
                    // sqlite3_column_text gives null for an SQL NULL, which becomes an empty
                    // string here, so a NULL account_id compares equal to "".
                    row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
                }
                found.push_back(std::move(row));
            }
        }
        // This runs even when preparing failed; sqlite3_finalize on a null statement does nothing.
        sqlite3_finalize(statement);
    }
    // The handle is closed even when the open failed, because SQLite can still hand back a handle
    // that must be released; closing null does nothing.
    sqlite3_close(db);
    return found;
}

/// A window on a store in memory, as the account module sets it up, for the screens' models.
struct Window {
    // Opens a new window on the in-memory hub and gives it NullShellServices. The setup then moves
    // into the context, and AccountModule configures the finished context.
    Window()
    {
        WindowContext::Setup setup;
        setup.store = stores.hub->openWindow();
        setup.services = std::make_unique<NullShellServices>();
        ctx = std::make_unique<WindowContext>(std::move(setup));
        AccountModule().setupWindow(*ctx);
    }

    // Declared before ctx, so it is built first (the constructor opens a window on stores.hub) and
    // destroyed after the context that uses it.
    testing::MemoryStores stores;
    std::unique_ptr<WindowContext> ctx;
};

} // namespace

// Each test function gets its own TestServer from init() and loses it in cleanup(), so accounts,
// codes and rows never carry over between tests. Tests that take the server down start a fresh one
// before they return.
class AccountService : public QObject {
    Q_OBJECT

private:
    // origin() and settings() read this server's port, so they may only be called while it is set.
    std::unique_ptr<TestServer> m_server;

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()); }
    [[nodiscard]] AccountSettings settings() const { return testing::settingsFor(origin()); }

    // The form's call has ended with `done` or a failure.
    static bool settled(SignInFormModel& form)
    {
        // Spins the event loop until the form is no longer busy, or for ten seconds at most. It
        // returns false on a timeout, which callers turn into a failure with QVERIFY.
        return QTest::qWaitFor([&] { return !form.busy(); }, 10000);
    }

    // A form signed in with the password, the account made first.
    static void signIn(SignInFormModel& form, const QString& email, const QString& password)
    {
        form.start();
        // The form starts in Password mode and moves to Code only once the configuration says
        // emailed codes work, so waiting here also waits for the configuration.
        QTRY_COMPARE(form.mode(), Mode::Code);
        form.follow(Link::UsePassword);
        form.setEmail(email);
        form.setPassword(password);
        // The spy is made before submit(), so it counts a done signal raised while the call is
        // still under way.
        QSignalSpy done(&form, &SignInFormModel::done);
        form.submit();
        QVERIFY(settled(form));
        QCOMPARE(form.error(), QString());
        QCOMPARE(done.count(), 1);
    }

private slots:

    void init() { m_server = std::make_unique<TestServer>(); }
    void cleanup()
    {
        m_server.reset();
        // Tests that build a Window set this variable; unsetting it keeps an origin from leaking
        // into the next test.
        qunsetenv("TELLWAVE_API_ORIGIN");
    }

    void signUpWithAnEmptyNameNamesTheAccountAfterTheEmail()
    {
        testing::SessionRig rig(settings());
        SignInFormModel form;
        form.attach(rig.session.get());
        form.start();
        QCOMPARE(form.mode(), Mode::Password); // until the service says codes work
        QTRY_COMPARE(form.mode(), Mode::Code);
        form.follow(Link::UsePassword);
        form.follow(Link::CreateAccount);
        QCOMPARE(form.title(), QStringLiteral("Create your account"));
        QVERIFY(form.nameField());
        // A name that is all spaces counts as empty, and the email is trimmed. Both effects are
        // checked below: the name becomes "jo.bloggs" and the stored email has no spaces.
        form.setName(QStringLiteral("   "));
        form.setEmail(QStringLiteral(" jo.bloggs@example.com "));

        // Seven characters: refused here, before any request.
        form.setPassword(QStringLiteral("1234567"));
        // The length check runs synchronously. The form is never busy, and the accounts table
        // stays empty, so no request was sent.
        form.submit();
        QVERIFY(!form.busy());
        QCOMPARE(form.error(), QStringLiteral("Use at least 8 characters for your password."));
        QCOMPARE(rows(*m_server, "SELECT id FROM accounts").size(), 0U);

        QSignalSpy done(&form, &SignInFormModel::done);
        form.setPassword(QStringLiteral("correct horse"));
        form.submit();
        // Checked right after submit(), before the event loop runs: the request is in flight, the
        // button shows the waiting text and is disabled.
        QVERIFY(form.busy());
        QCOMPARE(form.mainButton(), QStringLiteral("One moment…"));
        QVERIFY(!form.mainEnabled());
        QVERIFY(settled(form));
        QCOMPARE(done.count(), 1);
        const auto signIn = rig.session->signIn();
        QVERIFY(signIn);
        QCOMPARE(signIn->user.name, std::string("jo.bloggs"));
        QCOMPARE(signIn->user.email, std::string("jo.bloggs@example.com"));
        // The sign-in raises exactly one auth event.
        QCOMPARE(rig.events, QStringList{QStringLiteral("tellwave:auth")});
        // The name derived from the email is stored by the service as well, not only in the local
        // sign-in.
        QCOMPARE(rows(*m_server, "SELECT name FROM accounts")[0][0], std::string("jo.bloggs"));

        // The same email again is an account that exists.
        SignInFormModel again;
        again.attach(rig.session.get());
        again.start();
        QTRY_COMPARE(again.mode(), Mode::Code);
        again.follow(Link::UsePassword);
        again.follow(Link::CreateAccount);
        again.setEmail(QStringLiteral("jo.bloggs@example.com"));
        again.setPassword(QStringLiteral("another horse"));
        again.submit();
        QVERIFY(settled(again));
        QCOMPARE(again.error(),
                 QStringLiteral("There’s already an account with that email. Sign in instead."));
    }

    void typingTheSixthDigitOfAnEmailedCodeSignsIn()
    {
        testing::SessionRig rig(settings());
        SignInFormModel form;
        form.attach(rig.session.get());
        form.start();
        QTRY_COMPARE(form.mode(), Mode::Code);
        QCOMPARE(form.title(), QStringLiteral("Sign in to sync"));
        QCOMPARE(form.mainButton(), QStringLiteral("Email me a code"));
        QVERIFY(!form.providers()); // the service names no provider
        // The spaces around the address are dropped, as the info text below shows.
        form.setEmail(QStringLiteral("  pat@example.com "));
        form.submit();
        QVERIFY(settled(form));
        QCOMPARE(form.mode(), Mode::CodeSent);
        QCOMPARE(form.title(), QStringLiteral("Check your email"));
        QCOMPARE(form.info(), QStringLiteral("We sent a 6-digit code to pat@example.com."));
        // Until a code is typed, the main button in CodeSent mode is off.
        QVERIFY(!form.mainEnabled());

        form.follow(Link::SendNewCode);
        QVERIFY(settled(form));
        QCOMPARE(form.info(), QStringLiteral("New code sent to pat@example.com."));
        // The code is read from the mail the server wrote. It is read after SendNewCode, so it is
        // the newest code.
        const QString code = QString::fromStdString(m_server->lastCodeFor("pat@example.com"));
        QCOMPARE(code.size(), 6);

        QSignalSpy done(&form, &SignInFormModel::done);
        // Each pass types the first `typed` digits plus an 'x'. The form keeps only the digits, so
        // "482x" is stored as "482". Fewer than six digits never submits.
        for (int typed = 1; typed < 6; ++typed) {
            form.setCode(code.left(typed) + QStringLiteral("x"));
            QCOMPARE(form.code(), code.left(typed));
            QVERIFY(!form.busy());
        }
        form.setCode(code);
        // A sixth digit starts the sign-in on its own.
        QVERIFY(form.busy()); // no button pressed
        QVERIFY(settled(form));
        QCOMPARE(done.count(), 1);
        QCOMPARE(rig.session->signIn()->user.email, std::string("pat@example.com"));
    }

    void aWrongCodeSaysSoAndAnotherTryWorks()
    {
        testing::SessionRig rig(settings());
        SignInFormModel form;
        form.attach(rig.session.get());
        form.start();
        QTRY_COMPARE(form.mode(), Mode::Code);
        form.setEmail(QStringLiteral("sam@example.com"));
        form.submit();
        QVERIFY(settled(form));
        const QString code = QString::fromStdString(m_server->lastCodeFor("sam@example.com"));
        // The wrong code only has to differ from the real one: 111111 if the real code happens to
        // be 000000, otherwise 000000. It still has six digits, so it submits on its own.
        const QString wrong =
            code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        form.setCode(wrong);
        QVERIFY(settled(form));
        QCOMPARE(form.error(),
                 QStringLiteral("That code didn’t work. Check it, or send a new one."));
        // The failed code stays in the field, so the next edit starts from what the user typed.
        QCOMPARE(form.code(), wrong); // what was typed stays
        // Deleting a digit and typing it again submits again.
        form.setCode(code.left(5));
        form.setCode(code);
        QVERIFY(settled(form));
        QVERIFY(rig.session->signIn());
    }

    void aForgottenPasswordIsResetWithACodeAndSignsIn()
    {
        ApiClient api(m_server->port());
        (void)api.signUp("kim@example.com", "old password");
        testing::SessionRig rig(settings());
        SignInFormModel form;
        form.attach(rig.session.get());
        form.start();
        QTRY_COMPARE(form.mode(), Mode::Code);
        form.follow(Link::UsePassword);
        // Three links in password mode while the service offers codes; compare the single link
        // when the configuration could not be read.
        QCOMPARE(form.links().size(), 3);
        form.follow(Link::ForgotPassword);
        QCOMPARE(form.title(), QStringLiteral("Reset your password"));
        form.setEmail(QStringLiteral("kim@example.com"));
        form.submit();
        QVERIFY(settled(form));
        QCOMPARE(form.mode(), Mode::ResetSent);
        QCOMPARE(form.info(), QStringLiteral("We sent a 6-digit code to kim@example.com."));
        QCOMPARE(form.passwordPlaceholder(), QStringLiteral("New password (8+ characters)"));
        form.setCode(QString::fromStdString(m_server->lastCodeFor("kim@example.com")));
        // Unlike CodeSent mode, a full code in ResetSent mode does not submit by itself.
        QVERIFY(!form.busy()); // the new password is still to come
        form.setPassword(QStringLiteral("short"));
        form.submit();
        // The new password gets the same local length check as sign-up.
        QCOMPARE(form.error(), QStringLiteral("Use at least 8 characters for your password."));
        QSignalSpy done(&form, &SignInFormModel::done);
        form.setPassword(QStringLiteral("new password"));
        form.submit();
        QVERIFY(settled(form));
        QCOMPARE(done.count(), 1);
        QCOMPARE(rig.session->signIn()->user.email, std::string("kim@example.com"));
        // Signing in at the service with the new password returns 200, so the reset took effect
        // there, not only in the local session.
        QCOMPARE(api.post("/api/auth/sign-in/email",
                          {{"email", "kim@example.com"}, {"password", "new password"}})
                     .status,
                 200);
    }

    void aWrongPasswordLeavesASignedInDeviceSignedIn()
    {
        ApiClient api(m_server->port());
        (void)api.signUp("lee@example.com", "right password");
        testing::SessionRig rig(settings());
        SignInFormModel first;
        first.attach(rig.session.get());
        // The first form signs in, and that result is the sign-in the failed attempt must leave
        // alone.
        signIn(first, QStringLiteral("lee@example.com"), QStringLiteral("right password"));
        const auto before = rig.session->signIn();
        QVERIFY(before);

        SignInFormModel second;
        second.attach(rig.session.get());
        second.start();
        QTRY_COMPARE(second.mode(), Mode::Code);
        second.follow(Link::UsePassword);
        second.setEmail(QStringLiteral("lee@example.com"));
        second.setPassword(QStringLiteral("wrong password"));
        second.submit();
        QVERIFY(settled(second));
        QCOMPARE(second.error(), QStringLiteral("That email and password don’t match."));
        QCOMPARE(second.email(), QStringLiteral("lee@example.com"));
        // Equal to the earlier value: the wrong password changed neither the token nor the user
        // stored in the session.
        QCOMPARE(rig.session->signIn(), before);
    }

    void signingOutHappensHereWhateverTheService()
    {
        ApiClient api(m_server->port());
        (void)api.signUp("ash@example.com", "right password");
        testing::SessionRig rig(settings());
        SignInFormModel form;
        form.attach(rig.session.get());
        signIn(form, QStringLiteral("ash@example.com"), QStringLiteral("right password"));
        // The token is kept so the service can be probed after the session has forgotten it.
        const std::string token = rig.session->signIn()->token;

        // Reachable: the token stops working there too.
        rig.session->signOut();
        QVERIFY(!rig.session->signIn());
        // A 401 for the old token shows that the service revoked it.
        QTRY_COMPARE(api.post("/api/handoff", nlohmann::json::object(), token).status, 401);

        signIn(form, QStringLiteral("ash@example.com"), QStringLiteral("right password"));
        rig.events.clear();
        // With the server gone, the sign-out request cannot reach anything.
        m_server.reset();
        rig.session->signOut();
        QVERIFY(!rig.session->signIn());
        // The stored auth key is cleared and the auth event raised, even though the service never
        // answered.
        QVERIFY(rig.store->readStored(accountkeys::kAuth).is_null());
        QCOMPARE(rig.events, QStringList{QStringLiteral("tellwave:auth")});
        QTest::qWait(200); // the refused sign-out comes back and changes nothing
        QVERIFY(!rig.session->signIn());
        // A fresh server is started, so the test ends the way it began, with a server running.
        m_server = std::make_unique<TestServer>();
    }

    void anUnreachableConfigurationIsAskedAgainByTheNextForm()
    {
        // Settings point at this port while nothing is listening on it. A server is started on the
        // same port later.
        const int port = testing::freeLoopbackPort();
        m_server.reset();
        testing::SessionRig rig(
            testing::settingsFor(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        int answered = 0;
        // The callback runs after the failed read, and answered then becomes 1.
        rig.session->readConfig(nullptr, [&](const ServiceConfig&) { ++answered; });
        SignInFormModel unreachable;
        unreachable.attach(rig.session.get());
        unreachable.start();
        QTRY_COMPARE(answered, 1);
        // The password form, without providers and without the emailed-code links.
        QCOMPARE(unreachable.mode(), Mode::Password);
        QVERIFY(!unreachable.providers());
        // Only the create-account link is shown; there is no ForgotPassword or emailed-code link.
        QCOMPARE(unreachable.links().size(), 1);
        QCOMPARE(unreachable.links()[0].toMap().value(QStringLiteral("text")).toString(),
                 QStringLiteral("New to Tellwave? Create an account"));

        // The server is started on the port the rig's settings already name.
        m_server = std::make_unique<TestServer>(
            [port](server::ServerOptions& options) { options.port = port; });
        SignInFormModel reachable;
        reachable.attach(rig.session.get());
        reachable.start();
        // A new form asks again, because the failed read was not kept; this time the configuration
        // arrives and the form moves to Code.
        QTRY_COMPARE(reachable.mode(), Mode::Code);

        // Kept for the window once it came: the next form needs no service.
        m_server.reset();
        SignInFormModel kept;
        kept.attach(rig.session.get());
        kept.start();
        // A plain QCOMPARE, not QTRY: the kept configuration puts the form in Code mode straight
        // from start(), with no server running.
        QCOMPARE(kept.mode(), Mode::Code);
        m_server = std::make_unique<TestServer>();
    }

    void handoffOpensTheWebsiteSignedInAndSignsAWindowIn()
    {
        ApiClient api(m_server->port());
        (void)api.signUp("robin@example.com", "right password");
        testing::SessionRig signedOut(settings());
        // Signed out, the page opens at once, with only a next parameter, encoded as %2F.
        signedOut.session->openWebsite(QStringLiteral("/account"));
        QCOMPARE(
            signedOut.opened,
            QList<QUrl>{QUrl(QStringLiteral("https://web.tellwave.test/signin?next=%2Faccount"))});

        testing::SessionRig rig(settings());
        SignInFormModel form;
        form.attach(rig.session.get());
        signIn(form, QStringLiteral("robin@example.com"), QStringLiteral("right password"));
        rig.session->openWebsite(QStringLiteral("/account"));
        // Signed in, the handoff code is requested first, so the page opens later.
        QTRY_COMPARE(rig.opened.size(), 1);
        const QUrl page = rig.opened[0];
        QCOMPARE(page.toString(QUrl::RemoveQuery),
                 QStringLiteral("https://web.tellwave.test/signin"));
        const QUrlQuery query(page);
        QCOMPARE(query.queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded),
                 QStringLiteral("/account"));
        const QString code = query.queryItemValue(QStringLiteral("handoff"));
        QVERIFY(!code.isEmpty());

        // The website hands the code back to a window on another device.
        qputenv("TELLWAVE_API_ORIGIN", origin().toUtf8());
        Window window;
        // The window starts at the handoff address. A successful exchange moves it to /app, which
        // the QTRY below waits for.
        window.ctx->start(QStringLiteral("/handoff?code=") + code);
        HandoffModel handoff;
        handoff.setCtx(window.ctx.get());
        QTRY_COMPARE(window.ctx->path(), QStringLiteral("/app"));
        QVERIFY(!handoff.failed());
        QCOMPARE(windowAccount(*window.ctx).signIn()->user.email, std::string("robin@example.com"));

        // Used once, a code has run out; so has one without a code and one past its time.
        m_server->execSql("UPDATE handoff_codes SET expires_at = 0");
        const QString expired = QString::fromStdString(
            api.post("/api/handoff", nlohmann::json::object(), rig.session->signIn()->token)
                .json["code"]
                .get<std::string>());
        // The second update also covers the code issued in between, so every stored code, the used
        // one included, now has an expiry the test treats as past.
        m_server->execSql("UPDATE handoff_codes SET expires_at = 1");
        // The three refused cases: a reused code, no code at all, and an expired code.
        for (const QString& address :
             {QStringLiteral("/handoff?code=") + code, QStringLiteral("/handoff"),
              QStringLiteral("/handoff?code=") + expired}) {
            Window other;
            other.ctx->start(address);
            HandoffModel refused;
            refused.setCtx(other.ctx.get());
            // Each address fails, keeps the window on /handoff and leaves it signed out.
            // openStart() then moves it to /app.
            QTRY_VERIFY2(refused.failed(), qPrintable(address));
            QCOMPARE(other.ctx->path(), QStringLiteral("/handoff"));
            QVERIFY(!windowAccount(*other.ctx).signIn());
            refused.openStart();
            QCOMPARE(other.ctx->path(), QStringLiteral("/app"));
        }
    }

    void feedbackGoesWithTheAccountOrAReplyAddress()
    {
        testing::SessionRig rig(settings());
        FeedbackFormModel feedback;
        feedback.attach(rig.session.get(), false, QStringLiteral("linux"));
        // The window size is set through properties and shows up in the device text as 1280×820.
        feedback.setProperty("windowWidth", 1280);
        feedback.setProperty("windowHeight", 820);
        QVERIFY(feedback.emailField());
        feedback.setMessage(QStringLiteral(" \n "));
        // A message of only spaces and newlines cannot be sent.
        QVERIFY(!feedback.canSend());
        feedback.setMessage(QStringLiteral("  The code sign-in is quick. \n"));
        feedback.setEmail(QStringLiteral(" me@example.com "));
        feedback.send();
        QVERIFY(feedback.sending());
        QCOMPARE(feedback.sendButton(), QStringLiteral("Sending…"));
        QTRY_VERIFY(feedback.sent());
        // Ordering by created_at, then rowid, keeps insertion order when two rows share a
        // timestamp, so index 1 is the later send.
        const std::string select =
            "SELECT message, email, path, device, app_version, account_id FROM feedback "
            "ORDER BY created_at, rowid";
        auto stored = rows(*m_server, select);
        QCOMPARE(stored.size(), 1U);
        // The message and email are trimmed. The device text joins the platform given to attach()
        // with the window size. The empty last column is a NULL account_id.
        QCOMPARE(stored[0],
                 (std::vector<std::string>{"The code sign-in is quick.", "me@example.com",
                                           "/prompter/settings", "desktop · linux app · 1280×820",
                                           "1.0.0", ""}));
        feedback.sendAnother();
        QVERIFY(!feedback.sent());
        QCOMPARE(feedback.message(), QString());
        // sendAnother() clears the message but keeps the reply address exactly as typed, spaces
        // included.
        QCOMPARE(feedback.email(), QStringLiteral(" me@example.com "));

        ApiClient api(m_server->port());
        (void)api.signUp("fern@example.com", "right password");
        SignInFormModel form;
        form.attach(rig.session.get());
        signIn(form, QStringLiteral("fern@example.com"), QStringLiteral("right password"));
        // After the session signs in, the open form drops its email field without being attached
        // again.
        QVERIFY(!feedback.emailField());
        feedback.setMessage(QStringLiteral("Signed in now."));
        feedback.send();
        QTRY_VERIFY(feedback.sent());
        stored = rows(*m_server, select);
        QCOMPARE(stored.size(), 2U);
        QCOMPARE(stored[1][0], std::string("Signed in now."));
        QCOMPARE(stored[1][1], std::string()); // no reply address once signed in
        // The service stores the signed-in user's id instead of a reply address.
        QCOMPARE(stored[1][5], rig.session->signIn()->user.id);
    }

    void problemsAreReportedOnceEachAndTenAtMostPerLoad()
    {
        qputenv("TELLWAVE_API_ORIGIN", origin().toUtf8());
        Window window;
        window.ctx->start(QStringLiteral("/app"));
        const auto reported = [&] { return rows(*m_server, "SELECT message FROM reports").size(); };
        // The same failure twice is reported once. The screen failure with the same text is a
        // separate report, so two rows in all.
        window.ctx->reportFailure("window", "TypeError: x is null", std::string("at a.qml:3:7"));
        window.ctx->reportFailure("window", "TypeError: x is null", std::string("at a.qml:3:7"));
        window.ctx->reportScreenFailure(QStringLiteral("TypeError: x is null"));
        QTRY_COMPARE(reported(), 2U);
        // Two requests at once: the service may take them in either order.
        const auto window1 = rows(*m_server, "SELECT message, stack, path, app_version FROM "
                                             "reports WHERE message LIKE '[window]%'");
        QCOMPARE(window1.size(), 1U);
        // The stored message is prefixed with its source, and the row carries the stack, the
        // window's path and the app version.
        QCOMPARE(window1[0], (std::vector<std::string>{"[window] TypeError: x is null",
                                                       "at a.qml:3:7", "/app", "1.0.0"}));
        QCOMPARE(rows(*m_server, "SELECT message FROM reports WHERE message LIKE '[screen]%'"),
                 (std::vector<std::vector<std::string>>{{"[screen] TypeError: x is null"}}));

        // With two reports already sent, the long message and twelve numbered errors make fifteen
        // attempts in this load; only ten rows ever reach the service.
        window.ctx->reportFailure("window", std::string(600, 'x'));
        for (int i = 0; i < 12; ++i) {
            window.ctx->reportFailure("window", "Error: number " + std::to_string(i));
        }
        QTRY_COMPARE(reported(), 10U);
        QTest::qWait(200);
        // Checked again after a pause, so a report arriving late would show up as an eleventh row.
        QCOMPARE(reported(), 10U);
        // The 600-character message arrives as 500 characters, its prefix included.
        QCOMPARE(rows(*m_server, "SELECT length(message) FROM reports WHERE message LIKE "
                                 "'[window] xxx%'")[0][0],
                 std::string("500"));

        // A new load of the window's page counts afresh.
        window.ctx->reload();
        window.ctx->reportFailure("window", "TypeError: x is null", std::string("at a.qml:3:7"));
        QTRY_COMPARE(reported(), 11U);
    }
};

QTEST_MAIN(AccountService)
#include "accountservice_test.moc"
