// The account's screens in real windows of the program against a real tellwave-server: the
// desk's sign-in dialog in each mode, the prompter's sign-in sheet, the feedback dialog, the
// boxes and cards signed in, and the /handoff screen when the link has run out. Snapshots land in
// the build folder's snapshots/ to be looked at.
#include "../../support/quicktexts.h"
#include "../../support/windowrig.h"
#include "account/accountsession.h"
#include "account/feedbackformmodel.h"
#include "account/signinformmodel.h"
#include "support/apiclient.h"
#include "support/testserver.h"
#include "system/fonts.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>

using namespace tellwave;
using Mode = SignInFormModel::Mode;

namespace {

// Matches the exact type name, or that name followed by _QMLTYPE_. This way DeskAccountBox does
// not also match a longer name such as DeskAccountBoxHeader.
bool isType(const QObject* object, const char* type)
{
    // QML types are named after their file, with a suffix the engine adds.
    const QByteArray name = object->metaObject()->className();
    return name == type || name.startsWith(QByteArray(type) + "_QMLTYPE_");
}

// Searches depth-first, checking the item itself before its children, and returns the first match
// or null. Only childItems are followed, so objects reachable only through properties are never
// found here.
QQuickItem* findItem(QQuickItem* item, const char* type)
{
    if (isType(item, type)) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, type)) {
            return found;
        }
    }
    return nullptr;
}

// Reads a QObject-valued property and casts it to T. A null object, an absent property or an
// object of another type all give null.
template <typename T> T* objectProperty(QObject* object, const char* name)
{
    return object ? qobject_cast<T*>(object->property(name).value<QObject*>()) : nullptr;
}

} // namespace

// Each slot opens windows through m_rig against one server shared by the whole case. init resets
// the rig before every slot, and cleanup fails the slot on any warning the rig collected.
class AccountScreens : public QObject {
    Q_OBJECT

private:
    testing::WindowRig m_rig;
    // Started in initTestCase and released in cleanupTestCase. Its port becomes
    // TELLWAVE_API_ORIGIN for every window.
    std::unique_ptr<server::test::TestServer> m_server;

    // Every window is opened at 1280 by 820, so all snapshots share one size. A null window is
    // passed back for the caller's QVERIFY to catch.
    QQuickWindow* open(const QString& address)
    {
        QQuickWindow* window = m_rig.open(address);
        if (window) {
            window->resize(1280, 820);
            (void)QTest::qWaitForWindowExposed(window);
        }
        return window;
    }

    static void snapshot(QQuickWindow* window, const QString& name)
    {
        // A short wait lets pending changes reach the screen before the grab.
        QTest::qWait(150);
        // TELLWAVE_SNAPSHOTS is a compile-time macro naming the folder, and mkpath creates that
        // folder when it is missing.
        const QString folder = QStringLiteral(TELLWAVE_SNAPSHOTS);
        QDir().mkpath(folder);
        // QVERIFY inside this helper returns from the helper only. A failed save is still
        // recorded, but the calling slot carries on.
        QVERIFY(window->grabWindow().save(folder + QLatin1Char('/') + name));
    }

    static QStringList texts(QQuickWindow* window) { return testing::visibleTexts(window); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.dir.isValid());
        loadEmbeddedFonts();
        // The server is told to accept identity tokens for the client id tellwave-desktop. The
        // origin variable is set before any window opens, and openExternal discards every URL a
        // window asks to open.
        m_server = std::make_unique<server::test::TestServer>(
            [](server::ServerOptions& options) { options.googleClientId = "tellwave-desktop"; });
        qputenv("TELLWAVE_API_ORIGIN",
                QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()).toUtf8());
        m_rig.options.openExternal = [](const QUrl&) {};
    }

    void init() { m_rig.reset(); }
    void cleanup()
    {
        // The warnings are copied before clear(), so only those raised while the slot ran decide
        // the result, and the first one becomes the failure message.
        const auto warnings = m_rig.failures->warnings();
        m_rig.clear();
        QVERIFY2(warnings.empty(), warnings.empty() ? "" : warnings.front().c_str());
    }
    void cleanupTestCase() { m_server.reset(); }

    // Opens the desk in demo mode, signed out, then opens the sign-in dialog and drives its form
    // model through each mode, checking the texts and snapshotting each one.
    void theDesksSignInDialogInEachMode()
    {
        QQuickWindow* window = open(QStringLiteral("/app?demo=1"));
        QVERIFY(window);
        QQuickItem* box = findItem(window->contentItem(), "DeskAccountBox");
        QVERIFY(box);
        QVERIFY(texts(window).contains(QStringLiteral("Sign in to sync")));
        QObject* dialog = box->property("dialog").value<QObject*>();
        QVERIFY(dialog);
        QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        QCOMPARE(dialog->property("width").toInt(), 460);
        // The dialog's form property holds an object whose own form property is the
        // SignInFormModel, hence the two steps.
        auto* form =
            objectProperty<SignInFormModel>(dialog->property("form").value<QObject*>(), "form");
        QVERIFY(form);
        QTRY_COMPARE(form->mode(), Mode::Code);
        const QStringList shown = texts(window);
        for (const char* text :
             {"Sign in to sync", "Continue with Google", "OR", "Email me a code", "Not now",
              "Use a password instead",
              "Your scripts appear on every device you sign in on. Audio never leaves your "
              "device."}) {
            QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
        }
        snapshot(window, QStringLiteral("signin-code.png"));

        form->setEmail(QStringLiteral("jo@example.com"));
        form->submit();
        QTRY_COMPARE(form->mode(), Mode::CodeSent);
        // Only three digits are entered, so the code stays incomplete and the sent screen can be
        // captured without signing in.
        form->setCode(QStringLiteral("482"));
        QVERIFY(
            texts(window).contains(QStringLiteral("We sent a 6-digit code to jo@example.com.")));
        snapshot(window, QStringLiteral("signin-code-sent.png"));

        form->showMode(Mode::Password);
        form->setPassword(QStringLiteral("not the one"));
        form->submit();
        // Waiting until busy clears waits for the server's answer before the error text is
        // checked.
        QTRY_VERIFY(!form->busy());
        QVERIFY(texts(window).contains(QStringLiteral("That email and password don’t match.")));
        snapshot(window, QStringLiteral("signin-password.png"));

        // These modes are shown directly with showMode rather than reached by a request, and each
        // must carry its title and the way back.
        const struct {
            Mode mode;
            const char* title;
            const char* file;
        } modes[] = {
            {Mode::Signup, "Create your account", "signin-signup.png"},
            {Mode::Reset, "Reset your password", "signin-reset.png"},
            {Mode::ResetSent, "Choose a new password", "signin-reset-sent.png"},
        };
        form->setPassword(QString()); // the placeholders show
        for (const auto& mode : modes) {
            form->showMode(mode.mode);
            QTRY_VERIFY2(texts(window).contains(QString::fromUtf8(mode.title)), mode.title);
            QVERIFY(texts(window).contains(QStringLiteral("Back to sign in")));
            snapshot(window, QString::fromLatin1(mode.file));
        }

        // "Not now" and a completed sign-in both close it.
        QVERIFY(QMetaObject::invokeMethod(dialog, "close"));
        // QTRY keeps polling until visible turns false, rather than checking once.
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    // Signs up through the API client to get a real token and stores it as the window's sign-in.
    // It then checks the account box, the feedback dialog while signed in, and the same dialog
    // after signing out.
    void signedInTheDeskShowsTheAccountAndTheFeedbackDialogOmitsTheReplyAddress()
    {
        QQuickWindow* window = open(QStringLiteral("/app?demo=1"));
        WindowContext* ctx = m_rig.context(window);
        // A real sign-in: the sync that follows it would sign a made-up token out.
        const std::string email = "jo.bloggs.with.a.long.address@example.com";
        const std::string token = server::test::ApiClient(m_server->port()).signUp(email);
        // storeSignIn writes the token and account straight into the window's store, without going
        // through the dialog.
        windowAccount(*ctx).storeSignIn(StoredSignIn{token, {"u1", email, "Jo"}});
        // The sync runs right after the sign-in and brings the account's scripts.
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Synced · just now")));
        QVERIFY(texts(window).contains(QStringLiteral("Sign out")));
        QVERIFY(!texts(window).contains(QStringLiteral("Sign in to sync")));
        snapshot(window, QStringLiteral("desk-account-signed-in.png"));

        QQuickItem* box = findItem(window->contentItem(), "DeskEarlyAccessBox");
        QVERIFY(box);
        QObject* dialog = box->property("dialog").value<QObject*>();
        QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        QCOMPARE(dialog->property("width").toInt(), 520);
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Tell us how it went")));
        // While signed in, the reply address field is absent.
        QVERIFY(!texts(window).contains(QStringLiteral("Email for a reply (optional)")));

        // The feedback below is written and sent from a desk that is signed out again.
        windowAccount(*ctx).signOut();
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Sign in to sync")));
        auto* feedback =
            objectProperty<FeedbackFormModel>(dialog->property("form").value<QObject*>(), "form");
        QVERIFY(feedback);
        feedback->setMessage(QStringLiteral(
            "The code sign-in was quick. I expected the prompter window to follow me in."));
        const QStringList shown = texts(window);
        for (const char* text : {"Your feedback", "Send feedback", "Close",
                                 "We see which screen you were on, never your scripts."}) {
            QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
        }
        snapshot(window, QStringLiteral("feedback-dialog.png"));
        feedback->send();
        // QTRY waits for the send to finish before the thanks are checked.
        QTRY_VERIFY(feedback->sent());
        QTRY_VERIFY(texts(window).contains(
            QStringLiteral("Thank you. That’s with us now, and it really helps.")));
        snapshot(window, QStringLiteral("feedback-dialog-sent.png"));
    }

    // Signs in by code through the sheet on the prompter settings screen, reading the code the
    // test server recorded for the address. It then checks that the account shows on the settings
    // and on the prompter home.
    void thePrompterSignsInThroughItsSheetAndShowsTheAccount()
    {
        QQuickWindow* window = open(QStringLiteral("/prompter/settings"));
        QVERIFY(window);
        QQuickItem* card = findItem(window->contentItem(), "PrompterAccountCard");
        QVERIFY(card);
        QObject* sheet = card->property("sheet").value<QObject*>();
        QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
        auto* form =
            objectProperty<SignInFormModel>(sheet->property("form").value<QObject*>(), "form");
        QTRY_COMPARE(form->mode(), Mode::Code);
        QVERIFY(texts(window).contains(QStringLiteral("Not now")));
        snapshot(window, QStringLiteral("prompter-signin-sheet.png"));

        // The code from the mail, typed to its last digit, signs the prompter in.
        form->setEmail(QStringLiteral("prompter@example.com"));
        form->submit();
        QTRY_COMPARE(form->mode(), Mode::CodeSent);
        // No submit() follows: the sheet closing is what shows the full code was accepted.
        form->setCode(QString::fromStdString(m_server->lastCodeFor("prompter@example.com")));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QTRY_VERIFY(texts(window).contains(QStringLiteral("prompter@example.com")));

        // The two cards at the foot of the settings.
        QQuickItem* screen = findItem(window->contentItem(), "PrompterSettingsScreen");
        QVERIFY(screen);
        // Every flickable inside the screen is scrolled to its bottom, contentHeight minus height,
        // so a content height of 2000 in an 820 view gives a contentY of 1180.
        for (QObject* child : screen->findChildren<QObject*>()) {
            if (child->inherits("QQuickFlickable")) {
                const qreal bottom =
                    child->property("contentHeight").toReal() - child->property("height").toReal();
                child->setProperty("contentY", bottom);
            }
        }
        snapshot(window, QStringLiteral("prompter-settings-account.png"));

        // The home's status line says so too.
        m_rig.context(window)->navigate(QStringLiteral("/prompter"));
        QTRY_VERIFY(
            texts(window).contains(QStringLiteral("Synced · just now · prompter@example.com")));
        QVERIFY(!texts(window).contains(QStringLiteral("Not signed in ·")));
    }

    // Opens the handoff screen with an unusable code and waits for the run-out line. It then
    // activates that line's link and expects the window to land on /app.
    void theHandoffScreenSaysWhenTheLinkHasRunOut()
    {
        QQuickWindow* window = open(QStringLiteral("/handoff?code=nope"));
        QVERIFY(window);
        const QString runOut =
            QStringLiteral("That link has run out. <a href=\"/\">Open Tellwave</a> and sign in.");
        // The text is compared with its markup, as the label holds it.
        QTRY_VERIFY(texts(window).contains(runOut));
        snapshot(window, QStringLiteral("handoff-failed.png"));
        QQuickItem* screen = findItem(window->contentItem(), "HandoffScreen");
        QVERIFY(screen);
        // Only direct children of the screen are searched, and the last child with that exact text
        // wins.
        QQuickItem* line = nullptr;
        for (QQuickItem* child : screen->childItems()) {
            if (child->property("text").toString() == runOut) {
                line = child;
            }
        }
        QVERIFY(line);
        // Emits the label's linkActivated signal by name with "/", as a click on the link would.
        QVERIFY(
            QMetaObject::invokeMethod(line, "linkActivated", Q_ARG(QString, QStringLiteral("/"))));
        QCOMPARE(m_rig.context(window)->path(), QStringLiteral("/app"));
    }
};

// QTEST_MAIN creates the application object the QML windows need and runs each private slot, with
// init and cleanup around every one.
QTEST_MAIN(AccountScreens)
#include "accountscreens_test.moc"
