/*
 * Opens real interface windows through a WindowRig and checks what they show and do. The checks
 * cover size and title, the start route chosen from the remembered mode, the dev panel and its
 * voice switches, the failed-screen page and script error reporting. They also cover store sharing
 * between windows, a damaged store, coming-soon pages, history navigation and external links.
 * Every slot gets a fresh store from init and cleanup clears the rig, so a key such as
 * tellwave.lastMode written in one test does not reach the next. Visible texts are read back as a
 * list of strings, and store effects by reading the rig's store file directly.
 */
#include "../support/quicktexts.h"
#include "../support/recordingservice.h"
#include "../support/windowrig.h"
#include "shell/devpanelmodel.h"
#include "shell/failurelog.h"
#include "shell/windowcontext.h"
#include "speech/decoders.h"
#include "store/localstore.h"
#include "store/sqlitekeyvaluefile.h"
#include "store/storedvalue.h"
#include "store/storehub.h"
#include "system/fonts.h"
#include "windowmanager.h"

#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using tellwave::LocalStore;
using tellwave::WindowContext;

// Real windows of the interface on the offscreen platform, sharing one store file.
class Windows : public QObject {
    Q_OBJECT

private:
    // Holds the temporary folder, store file, failure log and window manager the tests use; open
    // and context both go through it.
    tellwave::testing::WindowRig m_rig;
    // URLs the interface handed to the system handler, collected by the openExternal lambda.
    QList<QUrl> m_opened;

    QQuickWindow* open(const QString& address) { return m_rig.open(address); }
    WindowContext* context(QQuickWindow* window) const { return m_rig.context(window); }

    static QStringList texts(QQuickWindow* window)
    {
        return tellwave::testing::visibleTexts(window);
    }

    // Rebuilds the manager with new options; failFirstScreen makes the first screen fail, as the
    // error-screen test needs.
    void makeManager(bool failFirstScreen = false)
    {
        m_rig.options.failFirstScreen = failFirstScreen;
        // Records each URL instead of launching anything.
        m_rig.options.openExternal = [this](const QUrl& url) { m_opened.append(url); };
        m_rig.makeManager();
    }

private slots:
    // A store of its own for every test and data row.
    void init()
    {
        QVERIFY(m_rig.dir.isValid());
        m_rig.options.failFirstScreen = false;
        // These values are the ones every test starts from; only the failed-screen test changes
        // them, through makeManager.
        m_rig.options.openExternal = [this](const QUrl& url) { m_opened.append(url); };
        m_rig.reset();
    }

    void cleanup() { m_rig.clear(); }

    void embeddedFontsProvideTheFourFamilies()
    {
        const QStringList families = tellwave::loadEmbeddedFonts();
        for (const char* family :
             {"Atkinson Hyperlegible", "Bricolage Grotesque", "JetBrains Mono", "OpenDyslexic"}) {
            // Each missing family is reported by its own name.
            QVERIFY2(families.contains(QString::fromLatin1(family)), family);
        }
    }

    void windowHasItsSizeTitleAndMinimum()
    {
        QQuickWindow* window = open(QStringLiteral("/app"));
        QVERIFY(window);
        // 1280x820 is the size a window opens at and 900x600 its minimum, the same floor
        // parseHostOptions raises sizes to.
        QCOMPARE(window->size(), QSize(1280, 820));
        QCOMPARE(window->minimumSize(), QSize(900, 600));
        QCOMPARE(window->title(), QStringLiteral("Tellwave"));
        QVERIFY(texts(window).contains(QStringLiteral("Your first script goes here.")));
    }

    void startRouteAndUnknownPathsFollowTheRememberedMode_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        // The remembered mode is stored as JSON text, and the bare word prompter is not JSON, so
        // that row falls back to the desk at /app. An unknown path follows the remembered mode and
        // loses its query.
        QTest::newRow("nothing remembered") << QString() << "/"
                                            << "/app"
                                            << "Tellwave";
        QTest::newRow("prompter remembered") << "\"prompter\""
                                             << "/"
                                             << "/prompter"
                                             << "Tellwave prompter";
        QTest::newRow("app remembered") << "\"app\""
                                        << "/"
                                        << "/app"
                                        << "Tellwave";
        QTest::newRow("unknown path") << "\"prompter\""
                                      << "/nowhere?dev=1"
                                      << "/prompter"
                                      << "Tellwave prompter";
        QTest::newRow("mode not JSON") << "prompter"
                                       << "/"
                                       << "/app"
                                       << "Tellwave";
    }

    void startRouteAndUnknownPathsFollowTheRememberedMode()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, address);
        QFETCH(QString, path);
        QFETCH(QString, title);
        // An empty remembered column leaves the key unwritten.
        if (!remembered.isEmpty()) {
            QVERIFY(m_rig.file->write("tellwave.lastMode", remembered.toStdString()));
        }
        QQuickWindow* window = open(address);
        QVERIFY(window);
        QCOMPARE(context(window)->path(), path);
        QCOMPARE(window->title(), title);
        // Opening writes the mode the window ended in back to the store as JSON, so even the
        // not-JSON row ends with "app" stored.
        const std::string mode = path == QLatin1String("/app") ? R"("app")" : R"("prompter")";
        QCOMPARE(m_rig.file->read("tellwave.lastMode").value_or(""), mode);
    }

    void devQueryKeyOpensAndClosesThePanel()
    {
        // dev=1 in the address turns the panel on, and its texts, including the drop voice button,
        // show.
        QQuickWindow* first = open(QStringLiteral("/app?dev=1"));
        QVERIFY(first);
        QVERIFY(context(first)->dev()->panel());
        QVERIFY(texts(first).contains(QStringLiteral("DEV")));
        QVERIFY(texts(first).contains(QStringLiteral("drop voice 8s")));

        context(first)->navigate(QStringLiteral("/app/live?dev=0"));
        QVERIFY2(context(first)->dev()->panel(), "read only when the shell is first shown");

        // A new window opened with dev=0 turns the panel off, and the first window follows once
        // QTRY_VERIFY has waited, so the panel setting is shared rather than kept per window.
        QQuickWindow* second = open(QStringLiteral("/prompter?dev=0"));
        QVERIFY(!context(second)->dev()->panel());
        QTRY_VERIFY(!context(first)->dev()->panel());
        QVERIFY(!texts(first).contains(QStringLiteral("DEV")));
    }

    void ctrlShiftDTogglesThePanelInTheDeskAndPrompterShellsOnly()
    {
        QQuickWindow* window = open(QStringLiteral("/prompter"));
        QVERIFY(window);
        tellwave::DevPanelModel* dev = context(window)->dev();
        QVERIFY(!dev->panel());
        // Control+Shift+D toggles the panel and writes the whole dev setting as JSON; Control+D
        // alone does nothing.
        QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(dev->panel());
        QCOMPARE(m_rig.file->read("tellwave.dev").value_or(""),
                 R"({"panel":true,"simulatedVoice":false,"webSpeech":false})");
        QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!dev->panel());
        QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
        QVERIFY(!dev->panel());

        context(window)->navigate(QStringLiteral("/studio"));
        // In the studio the same shortcut leaves the panel off.
        QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!dev->panel());
    }

    void voiceSwitchesExcludeEachOther()
    {
        QQuickWindow* window = open(QStringLiteral("/app"));
        tellwave::DevPanelModel* dev = context(window)->dev();
        // The platform's speech engine here is PocketSphinx, there when its model is installed.
        QCOMPARE(dev->webSpeechAvailable(), tellwave::systemEngineAvailable());
        // Turning one voice source on turns the other off, and turning web speech off leaves both
        // off.
        dev->setWebSpeech(true);
        QVERIFY(dev->webSpeech());
        dev->setSimulatedVoice(true);
        QVERIFY(dev->simulatedVoice());
        QVERIFY(!dev->webSpeech());
        dev->setWebSpeech(true);
        QVERIFY(!dev->simulatedVoice());
        dev->setWebSpeech(false);
        QVERIFY(!dev->webSpeech());
        QVERIFY(!dev->simulatedVoice());
    }

    void dropVoiceSendsTheDevWindowEvent()
    {
        QQuickWindow* window = open(QStringLiteral("/prompter?dev=1"));
        // The event's count is checked at once, with no waiting; its detail asks for an 8000 ms
        // dropout, the 8s on the panel's button.
        QSignalSpy events(context(window), &WindowContext::windowEvent);
        context(window)->dev()->dropVoice();
        QCOMPARE(events.count(), 1);
        QCOMPARE(events[0][0].toString(), QStringLiteral("tellwave:dev"));
        const QVariantMap detail = events[0][1].toMap();
        QCOMPARE(detail.value(QStringLiteral("type")).toString(), QStringLiteral("voice-dropout"));
        QCOMPARE(detail.value(QStringLiteral("ms")).toInt(), 8000);
    }

    void failedScreenShowsTheErrorScreenUntilReloaded()
    {
        makeManager(/*failFirstScreen=*/true);
        // Prompter is remembered so that goToStart below can show that the reloaded desk wrote its
        // own mode over it.
        QVERIFY(m_rig.file->write("tellwave.lastMode", R"("prompter")"));
        QQuickWindow* window = open(QStringLiteral("/app/live"));
        WindowContext* ctx = context(window);
        QVERIFY(ctx->failed());
        QVERIFY(ctx->theme()->dark());
        const QStringList shown = texts(window);
        for (const char* text :
             {"SOMETHING WENT WRONG", "This screen hit a problem.",
              "Your scripts are safe on this device, and any take in progress was saved. We’ve "
              "been told about the problem automatically.",
              "Reload", "Go to start"}) {
            QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
        }
        QVERIFY(!shown.contains(QStringLiteral("No paired device.")));
        // Exactly one failure from the screen source is logged, whatever else the log holds.
        const auto& failures = m_rig.failures->failures();
        QCOMPARE(std::count_if(failures.begin(), failures.end(),
                               [](const auto& f) { return f.source == "screen"; }),
                 1);

        // Reload shows the same path again, this time working.
        ctx->reload();
        QVERIFY(!ctx->failed());
        QCOMPARE(ctx->path(), QStringLiteral("/app/live"));
        QVERIFY(texts(window).contains(QStringLiteral("No paired device.")));

        ctx->goToStart();
        // The desk wrote its mode again when it was reloaded.
        QCOMPARE(ctx->path(), QStringLiteral("/app"));
    }

    // An error the interface's code throws and nobody catches is a problem the window reports;
    // a warning of the engine stays in the log.
    void scriptErrorsAreReportedAndWarningsKept()
    {
        // A local recording service stands in for the report endpoint; TELLWAVE_API_ORIGIN points
        // the window's reports at it.
        tellwave::testing::RecordingService service;
        qputenv("TELLWAVE_API_ORIGIN", service.origin().toUtf8());
        QQuickWindow* window = open(QStringLiteral("/app"));
        QVERIFY(window);
        // Each probe is created in the window manager's own engine, so its warnings and uncaught
        // errors reach the same handlers as the interface's code.
        const auto run = [this](const QByteArray& qml) {
            QQmlComponent component(&m_rig.manager->engine());
            component.setData("import QtQuick\n" + qml, QUrl(QStringLiteral("qrc:/Probe.qml")));
            std::unique_ptr<QObject> made(component.create());
            QVERIFY2(made, qPrintable(component.errorString()));
        };
        // Assigning undefined to an int property is only an engine warning, so it lands in
        // warnings, not failures.
        run("Item { property int n: undefined }");
        QCOMPARE(m_rig.failures->failures().size(), 0U);
        QCOMPARE(m_rig.failures->warnings().size(), 1U);

        run("Item { Component.onCompleted: { throw new Error(\"boom\") } }");
        QTRY_COMPARE(service.requestsTo(QStringLiteral("/api/report")).size(), 1);
        const auto report = service.requestsTo(QStringLiteral("/api/report"))[0].json();
        QVERIFY(report["message"] == "[window] Error: boom");
        QVERIFY(report["stack"] == "at qrc:/Probe.qml:2");
        QVERIFY(report["path"] == "/app");
        QCOMPARE(m_rig.failures->failures().size(), 1U);
        QCOMPARE(m_rig.failures->failures()[0].source, std::string("window"));
        qunsetenv("TELLWAVE_API_ORIGIN");
    }

    void twoWindowsShareTheStoreThroughWatchedValues()
    {
        QQuickWindow* desk = open(QStringLiteral("/app"));
        QQuickWindow* prompter = open(QStringLiteral("/prompter"));
        std::unique_ptr<tellwave::StoredValue> inDesk(
            context(desk)->watchStored(QStringLiteral("tellwave.desk.wpm"), 150));
        std::unique_ptr<tellwave::StoredValue> inPrompter(
            context(prompter)->watchStored(QStringLiteral("tellwave.desk.wpm"), 150));
        QSignalSpy deskChanged(inDesk.get(), &tellwave::StoredValue::valueChanged);
        QSignalSpy prompterChanged(inPrompter.get(), &tellwave::StoredValue::valueChanged);
        QCOMPARE(inPrompter->value().toInt(), 150);

        // The new value changes in the desk at once, reaches the prompter's watcher later through
        // the shared store, and is written as the text 172. The last check shows the desk is not
        // notified a second time by its own write.
        inDesk->set(172.0);
        QCOMPARE(deskChanged.count(), 1);
        QCOMPARE(inDesk->value().toInt(), 172);
        QTRY_COMPARE(prompterChanged.count(), 1);
        QCOMPARE(inPrompter->value().toInt(), 172);
        QCOMPARE(m_rig.file->read("tellwave.desk.wpm").value_or(""), "172");
        QCOMPARE(deskChanged.count(), 1);
    }

    void deskOpensAPrompterWindowWithItsShortcut()
    {
        QQuickWindow* desk = open(QStringLiteral("/app"));
        QSignalSpy opened(m_rig.manager.get(), &tellwave::WindowManager::windowOpened);
        QTest::keyClick(desk, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(opened.count(), 1);
        auto* prompter = opened[0][0].value<QQuickWindow*>();
        QCOMPARE(context(prompter)->path(), QStringLiteral("/prompter"));
        QCOMPARE(prompter->title(), QStringLiteral("Tellwave prompter"));
        QVERIFY(context(prompter)->theme()->dark());

        // The stand-in tablet leaves the mode alone: the next start still opens the desk.
        QCOMPARE(m_rig.file->read("tellwave.lastMode").value_or(""), R"("app")");
        QQuickWindow* next = open(QStringLiteral("/"));
        QCOMPARE(context(next)->path(), QStringLiteral("/app"));
    }

    void aDamagedStoreIsToldOnceAndLeftAsItWas()
    {
        const QString path = m_rig.dir.filePath(QStringLiteral("damaged.sqlite3"));
        const QByteArray junk = "this is not a database, just some text long enough for a header";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(junk);
        }
        m_rig.reset(path);
        QQuickWindow* window = open(QStringLiteral("/app"));
        WindowContext* ctx = context(window);
        // The notice shows, and dismissing it clears it. The later write must not bring the notice
        // back, so the count stays 1, and the damaged file must still hold its bytes unchanged.
        QVERIFY(ctx->storeNotice().startsWith(QStringLiteral("Some of your saved data couldn’t")));
        QTRY_VERIFY(texts(window).contains(ctx->storeNotice()));
        QSignalSpy changed(ctx, &WindowContext::storeNoticeChanged);
        ctx->dismissStoreNotice();
        QCOMPARE(ctx->storeNotice(), QString());
        ctx->store().writeStored("tellwave.desk.wpm", 170, 150);
        QCOMPARE(changed.count(), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), junk);
    }

    void comingSoonPagesSayWhatIsComingAndLeadBack_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("heading");
        // Each coming-soon address and the heading its page shows.
        QTest::newRow("machine") << "/machine"
                                 << "Content Machine";
        QTest::newRow("packs") << "/machine/packs"
                               << "AI voices & podcasts";
    }

    void comingSoonPagesSayWhatIsComingAndLeadBack()
    {
        QFETCH(QString, address);
        QFETCH(QString, heading);
        QQuickWindow* window = open(QStringLiteral("/app"));
        WindowContext* ctx = context(window);
        ctx->navigate(address);
        QTRY_VERIFY(texts(window).contains(heading));
        QVERIFY(texts(window).contains(QStringLiteral("COMING SOON")));
        QVERIFY(texts(window).contains(QStringLiteral("← Back")));
        QVERIFY(!ctx->comingSoonText().isEmpty());
        // Escape leads back from a coming-soon page to the desk.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(ctx->path(), QStringLiteral("/app"));
    }

    void theStudioLeadsBackToTheModeLastUsedWhenThereIsNoHistory()
    {
        QVERIFY(m_rig.file->write("tellwave.lastMode", R"("prompter")"));
        QQuickWindow* window = open(QStringLiteral("/studio"));
        WindowContext* ctx = context(window);
        // A freshly opened studio window has no history, so leaving goes to the remembered mode.
        ctx->leaveScreen();
        QCOMPARE(ctx->path(), QStringLiteral("/prompter"));
        // On a computer the prompter's home offers the desk.
        QTRY_VERIFY(texts(window).contains(QStringLiteral("‹ Desk")));
    }

    void altArrowsAndTheMouseButtonsFollowTheHistory()
    {
        QQuickWindow* window = open(QStringLiteral("/app"));
        WindowContext* ctx = context(window);
        ctx->navigate(QStringLiteral("/studio"));
        // Alt+Left, Alt+Right and the mouse back and forward buttons move through the same
        // history.
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(ctx->path(), QStringLiteral("/app"));
        QTest::keyClick(window, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(ctx->path(), QStringLiteral("/studio"));
        QTest::mousePress(window, Qt::BackButton, {}, QPoint(400, 400));
        QCOMPARE(ctx->path(), QStringLiteral("/app"));
        QTest::mousePress(window, Qt::ForwardButton, {}, QPoint(400, 400));
        QCOMPARE(ctx->path(), QStringLiteral("/studio"));
    }

    void externalLinksGoToTheSystemHandler()
    {
        QQuickWindow* window = open(QStringLiteral("/app"));
        WindowContext* ctx = context(window);
        m_opened.clear();
        // An in-app path just navigates. The second argument or the Control modifier sends an
        // https link to the system handler. A plain https link with neither is neither opened nor
        // navigated to.
        ctx->openLink(QStringLiteral("/app/live"), false, 0);
        QCOMPARE(ctx->path(), QStringLiteral("/app/live"));
        ctx->openLink(QStringLiteral("https://example.org/source"), true, 0);
        ctx->openLink(QStringLiteral("https://example.org/ctrl"), false, Qt::ControlModifier);
        ctx->openLink(QStringLiteral("https://example.org/plain"), false, 0);
        QCOMPARE(m_opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/source")),
                                        QUrl(QStringLiteral("https://example.org/ctrl"))}));
        QCOMPARE(ctx->path(), QStringLiteral("/app/live"));
    }
};

// QTEST_MAIN creates a full application, which the Quick windows need.
QTEST_MAIN(Windows)
#include "window_test.moc"
