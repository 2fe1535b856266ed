// The prompter's display, screens and view models on the offscreen platform, with the session
// in virtual time. Snapshots of each state land in the build folder's snapshots/ to be looked at.
#include "../../support/uimodules.h"
#include "../store/fakekeyvaluefile.h"
#include "library/demolibrary.h"
#include "library/script.h"
#include "prompter/prompterhomemodel.h"
#include "prompter/prompterkeys.h"
#include "prompter/prompterplaymodel.h"
#include "prompter/promptersettingsmodel.h"
#include "prompter/resumepoint.h"
#include "prompter/sampleseeding.h"
#include "sessionrig.h"
#include "shell/nullshellservices.h"
#include "shell/prompterview.h"
#include "shell/windowcontext.h"
#include "speech/speechmodule.h"
#include "speech/voicepackservice.h"
#include "store/localstore.h"
#include "system/fonts.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tellwave;
using Json = nlohmann::json;

namespace {

// One fixed "now" in milliseconds for the rig, the stores, the seeds and the resume points, so
// labels measured from now stay the same on every run.
constexpr std::int64_t kNow = 1'780'000'000'000;

// A store over an in-memory key-value file that ignores change notices; each call gives an
// independent store.
std::shared_ptr<LocalStore> memoryStore()
{
    return std::make_shared<LocalStore>(std::make_shared<FakeKeyValueFile>(),
                                        [](const StoreChange&) {});
}

// The sample script, stamped one minute before kNow.
Script sample()
{
    return sampleScript("tablet-sample", kNow - 60000);
}

} // namespace

class PrompterScreens : public QObject {
    Q_OBJECT

private:
    // One prompter screen on a session in virtual time.
    struct Screen : SessionRig {
        // The rig is built at kNow, the same time the scripts and takes are stamped against.
        Screen()
            : SessionRig(kNow)
        {}

        PrompterPlayModel model;
        std::unique_ptr<QQuickView> view;
        // Set by open: true for widths of 700 or less.
        bool phone = false;

        // Valid only once open has attached a session to the model.
        PromptSession& session() { return *model.session(); }

        // The phone flag goes to both the session setup and the model so that they agree. The
        // model gets its session before the view exists and reaches the QML as an initial
        // property, so the screen never loads without one. A failed QVERIFY here returns from open
        // only.
        void open(const Script& script, QSize size = {1280, 820})
        {
            phone = size.width() <= 700;
            PromptSession::Setup setup = SessionRig::setup(script.id, script.title, script.body);
            setup.phoneLayout = phone;
            model.setPhoneLayout(phone);
            model.attach(std::move(setup));
            view = std::make_unique<QQuickView>();
            view->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}});
            // The root item takes the view's size, so resize sets the width the text is laid out
            // in.
            view->setResizeMode(QQuickView::SizeRootObjectToView);
            view->resize(size);
            testing::addModuleImports(*view->engine());
            view->setSource(testing::moduleFile("Tellwave.Prompter", "PrompterScreen.qml"));
            view->show();
            QVERIFY(view->rootObject());
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        }

        PrompterView* display() const
        {
            // Looked up by object name; it is null when the screen has no such item, which the
            // first test checks.
            return view->rootObject()->findChild<PrompterView*>(QStringLiteral("prompterView"));
        }
    };

    static void snapshot(QQuickWindow* window, const QString& name)
    {
        // Waits in real time, unlike the session's virtual clock, so that animations finish before
        // the grab.
        QTest::qWait(450); // slides and fades settle
        const QString folder = QStringLiteral(TELLWAVE_SNAPSHOTS);
        QDir().mkpath(folder);
        QVERIFY(window->grabWindow().save(folder + QLatin1Char('/') + name));
    }

private slots:
    void initTestCase()
    {
        // Fonts and modules are loaded once, before any view, so line metrics such as the 62 px
        // pitch come out the same in every test.
        loadEmbeddedFonts();
        testing::registerUiModules();
    }

    void placesCursorZeroAtOnceAndSlidesLater()
    {
        Screen screen;
        screen.open(sample());
        PrompterView* display = screen.display();
        QVERIFY(display);
        QCOMPARE(display->scrollOffset(), 0.0);
        const double pitch = display->lineHeight();
        QCOMPARE(pitch, 62.0);
        // Within the first line: the dimming moves, the text does not.
        screen.session().setCursor(2);
        QCOMPARE(display->scrollTarget(), 0.0);
        QVERIFY(display->spokenAt(0) < 1.0);
        QTRY_COMPARE(display->spokenAt(0), 1.0);
        // The next paragraph: a slide, over 0.35 s.
        screen.session().nextParagraph();
        // The target changes at once while the offset only reaches it later, which shows the
        // change is animated.
        const double target = display->scrollTarget();
        QVERIFY(target > 0);
        QVERIFY(display->scrollOffset() < target);
        QTRY_COMPARE(display->scrollOffset(), target);
        // The distance from paragraph 1's top to the target is a whole number of line pitches, so
        // the paragraph sits on the line grid.
        QCOMPARE(std::fmod(target - display->layout().paragraphTop(1), pitch), 0.0);
        // Back to the top: what is ahead of the cursor is no longer dimmed.
        screen.session().setCursor(0);
        QTRY_COMPARE(display->spokenAt(3), 0.0);
        // The end sits one line above the reading line.
        screen.session().setCursor(999);
        const auto& layout = display->layout();
        const std::size_t last = layout.pieces().back().line;
        QCOMPARE(display->scrollTarget(), layout.lineTop(last) + pitch);
    }

    void rewrapsWhenTheWidthChanges()
    {
        Screen screen;
        screen.open(sample());
        PrompterView* display = screen.display();
        // A settled slide to paragraph 2 is the baseline before the width changes.
        screen.session().jumpToParagraph(2);
        QTRY_COMPARE(display->scrollOffset(), display->scrollTarget());
        const std::size_t lines = display->layout().lineCount();
        screen.session().cycleWidth(); // 80 → 90 %
        QCOMPARE(screen.model.widthPct(), 90);
        // A wider column fits more words on each line, so the layout needs fewer lines.
        QTRY_VERIFY(display->layout().lineCount() < lines);
        // After the rewrap the offset settles on the new layout's target for the same cursor.
        QTRY_COMPARE(display->scrollOffset(),
                     display->layout().scrollTarget(screen.session().cursor()));
    }

    void snapshotsOfThePrompter()
    {
        {
            Screen screen;
            screen.open(sample());
            snapshot(screen.view.get(), QStringLiteral("prompter-cursor0.png"));
            screen.session().start();
            // At 1200 ms the countdown is mid-way; 1800 ms more makes 3000, by which time the take
            // is live.
            screen.clock.advance(1200);
            snapshot(screen.view.get(), QStringLiteral("prompter-countdown.png"));
            screen.clock.advance(1800);
            QCOMPARE(screen.model.phase(), PrompterPlayModel::Phase::Live);
            screen.session().jumpToParagraph(2);
            screen.session().setCursor(screen.session().cursor() + 6);
            // Paragraph 2 plus six tokens, then 34 virtual seconds before the mid-take snapshot.
            screen.clock.advance(34000);
            snapshot(screen.view.get(), QStringLiteral("prompter-mid.png"));
            // Tapping during the live take brings up the controls captured next.
            screen.model.tapDisplay();
            snapshot(screen.view.get(), QStringLiteral("prompter-live-controls.png"));
            // A cursor beyond every token shows the end of the script.
            screen.session().setCursor(9999);
            snapshot(screen.view.get(), QStringLiteral("prompter-end.png"));
        }
        {
            Screen screen;
            // The mirror setting is stored before open, since the session reads its settings when
            // it is set up.
            screen.store->writeStored(prompterkeys::kSettings, {{"mirror", true}});
            screen.open(sample());
            screen.session().setCursor(30);
            screen.session().start();
            // 3000 ms of countdown, then 12000 ms of the live take.
            screen.clock.advance(3000 + 12000);
            snapshot(screen.view.get(), QStringLiteral("prompter-mirrored.png"));
        }
        {
            // The smallest window the program allows: live, then each question over the take.
            Screen screen;
            // The pack is installed for both the pack card and the engines before open.
            screen.packView.status = VoicePackView::Status::installed;
            screen.engines = {.packInstalled = true};
            screen.open(sample(), {900, 600});
            screen.session().pressAuto();
            snapshot(screen.view.get(), QStringLiteral("prompter-idle-900.png"));
            screen.session().start();
            screen.clock.advance(3000);
            screen.session().setCursor(30);
            screen.clock.advance(1000);
            snapshot(screen.view.get(), QStringLiteral("prompter-live-900.png"));
            screen.model.tapDisplay();
            snapshot(screen.view.get(), QStringLiteral("prompter-live-controls-900.png"));
            // The no-op callback stands for the move that would follow a confirmed leave;
            // keepGoing then dismisses the question.
            screen.session().requestLeave(std::function<void()>([] {}));
            snapshot(screen.view.get(), QStringLiteral("prompter-leave-900.png"));
            screen.model.keepGoing();
        }
        {
            Screen screen;
            screen.engines = {.packInstalled = true};
            screen.open(sample(), {900, 600});
            screen.session().start();
            // With the pack installed, start raises the Mic overlay, which is checked before the
            // snapshot.
            QCOMPARE(screen.model.overlay(), PrompterPlayModel::Overlay::Mic);
            snapshot(screen.view.get(), QStringLiteral("prompter-mic-900.png"));
        }
        {
            Screen screen;
            // A width of 390 is at most 700, so the phone layout is used, with text size 30.
            screen.open(sample(), {390, 844});
            QCOMPARE(screen.model.textSize(), 30);
            screen.session().setCursor(20);
            snapshot(screen.view.get(), QStringLiteral("prompter-phone.png"));
        }
        {
            Screen screen;
            // With no engines and a missing pack, the NoEngine banner shows as soon as the screen
            // opens.
            screen.engines = {};
            screen.packView.status = VoicePackView::Status::missing;
            screen.packView.totalBytes = 71053214;
            screen.open(sample());
            QCOMPARE(screen.model.banner(), PrompterPlayModel::Banner::NoEngine);
            snapshot(screen.view.get(), QStringLiteral("prompter-no-engine.png"));
        }
        {
            Screen screen;
            // A take saved five seconds before now for the sample at token 40 with 83000 ms
            // elapsed. 83 seconds print as 01:23 in the banner checked below.
            screen.store->writeStored(
                prompterkeys::kTake,
                resumePointToJson({"tablet-sample", "T", 40, 83000, kNow - 5000}));
            screen.open(sample());
            QCOMPARE(screen.model.banner(), PrompterPlayModel::Banner::Recovered);
            QCOMPARE(screen.model.bannerRest(), QStringLiteral(" ¶2 · 01:23."));
            snapshot(screen.view.get(), QStringLiteral("prompter-recovered.png"));
        }
    }

    // Every way the window leaves a running take asks first; a confirmed leave pauses, then
    // goes; the window coming back asks to keep the screen awake again.
    void windowMovesWaitForTheLeaveDialog()
    {
        WindowContext::Setup windowSetup;
        windowSetup.store = memoryStore();
        windowSetup.services = std::make_unique<NullShellServices>();
        WindowContext ctx(std::move(windowSetup));
        // The session's route, kept to check that no move left it.
        ctx.start(QStringLiteral("/prompter/play/tablet-sample"));
        const QString play = ctx.path();
        Screen screen;
        screen.open(sample());
        ctx.attachWindow(screen.view.get());
        screen.model.setCtx(&ctx);
        PromptSession& session = screen.session();
        // Idle, after pressAuto and before start, moves go ahead without asking.
        session.pressAuto();

        // Idle: nothing to ask.
        ctx.navigate(QStringLiteral("/prompter/settings"));
        QCOMPARE(ctx.path(), QStringLiteral("/prompter/settings"));
        QVERIFY(ctx.back());
        QCOMPARE(ctx.path(), play);

        // Counting down: a link, a reload, going back and the window's close all wait.
        ctx.navigate(play); // something to go back to
        session.start();
        // Comparing the generation shows whether a reload has happened.
        const int generation = ctx.generation();
        const std::vector<std::pair<const char*, std::function<void()>>> moves{
            {"navigate", [&] { ctx.navigate(QStringLiteral("/prompter/settings")); }},
            {"reload", [&] { ctx.reload(); }},
            {"start", [&] { ctx.goToStart(); }},
            {"back", [&] { ctx.back(); }},
            {"close", [&] { screen.view->close(); }},
        };
        // Each move is tried from the same countdown state. processEvents lets any queued reaction
        // run; then the Leave overlay must be up with the path, generation and window unchanged,
        // and keepGoing must return to the countdown.
        for (const auto& [name, move] : moves) {
            move();
            QCoreApplication::processEvents();
            QVERIFY2(screen.model.overlay() == PrompterPlayModel::Overlay::Leave, name);
            QVERIFY2(ctx.path() == play && ctx.generation() == generation, name);
            QVERIFY2(screen.view->isVisible(), name);
            screen.model.keepGoing();
            QVERIFY2(session.phase() == PromptSession::Phase::countdown, name);
        }

        // Live: "Leave" pauses first, then the move happens once this call has returned.
        screen.clock.advance(3000);
        QCOMPARE(session.phase(), PromptSession::Phase::live);
        ctx.reload();
        // Confirming pauses at once but leaves the generation as it was. The reload itself happens
        // only when the event loop runs, which QTRY_COMPARE waits for.
        screen.model.confirmLeave();
        QCOMPARE(session.phase(), PromptSession::Phase::paused);
        QCOMPARE(ctx.generation(), generation);
        QTRY_COMPARE(ctx.generation(), generation + 1);
        const std::int64_t elapsed = session.elapsedMs();
        // While paused, the elapsed time stays frozen as the clock moves on.
        screen.clock.advance(2000);
        QCOMPARE(session.elapsedMs(), elapsed);

        session.resume();
        // Closing a live take is refused and asks first; confirming then hides the window and
        // leaves the session paused.
        QVERIFY(!screen.view->close());
        screen.model.confirmLeave();
        QTRY_VERIFY(!screen.view->isVisible());
        QCOMPARE(session.phase(), PromptSession::Phase::paused);

        // Shown again while live: the screen lock is asked for once more; while paused it is not.
        session.resume();
        // Counted from here, showing the window during the live take adds exactly one hold.
        // Showing it again while paused adds none, and the screen is not held.
        const int holds = screen.awake.holds;
        screen.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
        QTRY_COMPARE(screen.awake.holds, holds + 1);
        session.pause();
        screen.view->hide();
        screen.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
        QCOMPARE(screen.awake.holds, holds + 1);
        QVERIFY(!screen.awake.held);
    }

    void seedsTheSampleOnce()
    {
        auto store = memoryStore();
        // Seeding writes a single sample, stamped kNow as both created and updated.
        seedPrompterSample(*store, kNow);
        const std::vector<Script> seeded =
            scriptsFromJson(store->readStored(prompterkeys::kScripts));
        QCOMPARE(seeded.size(), std::size_t{1});
        QCOMPARE(seeded[0].id, std::string("tablet-sample"));
        QCOMPARE(seeded[0].createdAt, kNow);
        QCOMPARE(seeded[0].updatedAt, kNow);
        // Deleted by sync, then a restart: it stays gone.
        store->writeStored(prompterkeys::kScripts, Json::array());
        // kNow + 1 stands for a later start on the same store, whose empty list stays empty.
        seedPrompterSample(*store, kNow + 1);
        QVERIFY(store->readStored(prompterkeys::kScripts) == Json::array());
        // A device that already has scripts is marked seeded and keeps its list.
        auto other = memoryStore();
        const Json list = Json::array({scriptToJson(sampleScript("mine", kNow))});
        other->writeStored(prompterkeys::kScripts, list);
        // A store that already has a list is left as it is, and only marked seeded.
        seedPrompterSample(*other, kNow);
        QVERIFY(other->readStored(prompterkeys::kScripts) == list);
        QVERIFY(other->readStored(prompterkeys::kSeeded) == Json(true));
    }

    void settingsEdgeCases()
    {
        auto store = memoryStore();
        PrompterSettingsModel settings;
        settings.attach(store);
        // The accent follows the language: General American for en-US, and only Standard for
        // fr-FR.
        settings.setLanguage(QStringLiteral("en-US"));
        QCOMPARE(settings.accent(), QStringLiteral("General American"));
        settings.setLanguage(QStringLiteral("fr-FR"));
        QCOMPARE(settings.accents(), QStringList{QStringLiteral("Standard")});

        // Listening for "toggle" takes the n key. Listening for "next" shows PRESS A BUTTON, and n
        // then moves to the second button, leaving the first with no keys, so a key belongs to one
        // button only.
        settings.toggleListening(QStringLiteral("toggle"));
        QVERIFY(settings.keyNamed("n"));
        settings.toggleListening(QStringLiteral("next"));
        QCOMPARE(settings.buttons()[1].toMap().value(QStringLiteral("keys")).toString(),
                 QStringLiteral("PRESS A BUTTON"));
        QVERIFY(settings.keyNamed("n"));
        QVERIFY(settings.settings().buttonMap[0].keys.empty());
        QCOMPARE(settings.settings().buttonMap[1].keys, std::vector<std::string>{"n"});
        QCOMPARE(settings.remoteName(), QStringLiteral("Keyboard / remote"));
        QCOMPARE(settings.lastButton(), QStringLiteral("N"));
        settings.toggleListening(QStringLiteral("top"));
        // The sixth button keeps its b key after the cancel.
        QVERIFY(settings.keyNamed("Escape")); // cancels
        QCOMPARE(settings.settings().buttonMap[5].keys, std::vector<std::string>{"b"});
        QVERIFY(!settings.keyNamed("x")); // not listening: only noted
        // The reset brings back the default button map; the remote name stays as it was.
        settings.resetButtons();
        QCOMPARE(settings.settings().buttonMap, defaultButtonMap());
        QCOMPARE(settings.remoteName(), QStringLiteral("Keyboard / remote"));

        // The levels fed in, whether the mic is lost before time is up, and the message expected.
        struct Check {
            std::vector<double> levels;
            bool lose;
            QString result;
        };
        // Quiet levels, all-zero levels, a mic lost with no levels, a mic lost after a level, and
        // loud levels each give a different message.
        const std::vector<Check> checks = {
            {{0.004, 0.01, 0.0},
             false,
             QStringLiteral("Very quiet. Move closer, or pick a different mic in your device "
                            "settings.")},
            {{0, 0, 0}, false, QStringLiteral("No sound at all. Is the mic muted or unplugged?")},
            {{}, true, QString::fromUtf8(kMicNotAllowed.data(), kMicNotAllowed.size())},
            {{0.1}, true, QStringLiteral("The mic disconnected during the check.")},
            {{0.1, 0.3},
             false,
             QStringLiteral("Sounds good. Voice tracking will hear you clearly.")},
        };
        for (const Check& check : checks) {
            // Every check reuses the same model, so each round shows that checkMic restarts
            // cleanly after the last result.
            settings.checkMic();
            QVERIFY(settings.micRunning());
            QCOMPARE(settings.micButton(), QStringLiteral("Listening…"));
            for (double level : check.levels) {
                settings.micLevel(level);
            }
            if (check.lose) {
                settings.micLost();
            }
            // Time up ends the check, sets the result and turns the button to Check again.
            settings.micTimeUp();
            QCOMPARE(settings.micResult(), check.result);
            QCOMPARE(settings.micButton(), QStringLiteral("Check again"));
        }
    }

    // The voice pack card works the window's one pack: a download started on the settings
    // screen goes on after the screen is left, and the next screen sees it end.
    void voicePackCardFollowsTheWindowsPack()
    {
        QTemporaryDir root;
        // The API origin as a folder whose /voice/packs/… holds the stand-in pack.
        const QString packFolder = root.path() + QStringLiteral("/origin/voice/packs/") +
                                   QLatin1String(voicePackId.data(), voicePackId.size());
        QVERIFY(QDir().mkpath(packFolder));
        const QDir standIn(QStringLiteral(TELLWAVE_FIXTURES_DIR "/voicepack-standin"));
        for (const QString& name : standIn.entryList(QDir::Files)) {
            QVERIFY(QFile::copy(standIn.filePath(name), packFolder + QLatin1Char('/') + name));
        }
        // The API origin and the cache both go under the temporary folder, and are unset at the
        // end of the test.
        qputenv("TELLWAVE_API_ORIGIN", (root.path() + QStringLiteral("/origin")).toUtf8());
        qputenv("XDG_CACHE_HOME", (root.path() + QStringLiteral("/cache")).toUtf8());

        WindowContext::Setup windowSetup;
        windowSetup.store = memoryStore();
        windowSetup.services = std::make_unique<NullShellServices>();
        WindowContext ctx(std::move(windowSetup));
        // The window returns the same pack object on each call, which lets the card outlive its
        // screen.
        QCOMPARE(&windowVoicePack(ctx), &windowVoicePack(ctx));
        const auto packIs = [&](VoicePackStatus::Kind kind) {
            // qWaitFor keeps the event loop running until the status matches or its default
            // timeout passes.
            return QTest::qWaitFor([&] { return windowVoicePack(ctx).status().status == kind; });
        };
        {
            PrompterSettingsModel leaving;
            leaving.setCtx(&ctx);
            QVERIFY(packIs(VoicePackStatus::Kind::Missing));
            QCOMPARE(leaving.packStatus(), QStringLiteral("0 MB"));
            QCOMPARE(leaving.packButton(), QStringLiteral("Download"));
            QVERIFY(!leaving.packRemovable());
            leaving.downloadPack();
        }
        PrompterSettingsModel settings;
        settings.setCtx(&ctx);
        QVERIFY(packIs(VoicePackStatus::Kind::Installed));
        // Once installed, the card has no button label, a progress of 1 and a remove action.
        QCOMPARE(settings.packStatus(), QStringLiteral("INSTALLED · 0 MB"));
        QCOMPARE(settings.packProgress(), 1.0);
        QCOMPARE(settings.packButton(), QString());
        QVERIFY(settings.packRemovable());

        // Removing brings the status back to Missing, with progress 0.
        settings.removePack();
        QVERIFY(packIs(VoicePackStatus::Kind::Missing));
        QCOMPARE(settings.packProgress(), 0.0);
        QVERIFY(!settings.packRemovable());
        qunsetenv("TELLWAVE_API_ORIGIN");
        qunsetenv("XDG_CACHE_HOME");
    }

    void homeSearchesAndOffersTheUnfinishedTake()
    {
        auto store = memoryStore();
        // The sample is seeded an hour before now, and s2 is added one second before now.
        seedPrompterSample(*store, kNow - 3600000);
        Json list = store->readStored(prompterkeys::kScripts);
        Script newer = sampleScript("s2", kNow - 1000);
        newer.title = "Weekly shop update";
        newer.body = "Three new colours landed this week.";
        list.push_back(scriptToJson(newer));
        store->writeStored(prompterkeys::kScripts, list);
        // A take for the sample with 65000 ms elapsed, shown as 01:05 in the label below.
        store->writeStored(prompterkeys::kTake, resumePointToJson({"tablet-sample", "Three cheap",
                                                                   9, 65000, kNow - 10}));
        PrompterHomeModel home;
        home.attach(
            store, [] { return kNow; }, [](std::int64_t) { return 0; });
        QCOMPARE(home.rowCount(), 2);
        // s2 is listed first because it is the newer script.
        QCOMPARE(home.shown()[0].id, std::string("s2")); // newest first
        QVERIFY(home.hasUnfinished());
        QCOMPARE(home.unfinishedLabel(), QStringLiteral("UNFINISHED TAKE · 01:05"));
        QCOMPARE(home.unfinishedTitle(), QStringLiteral("Resume “Three cheap”"));
        // This search matches only the sample, and the preview line describes it.
        home.setSearch(QStringLiteral("GLASS"));
        QCOMPARE(home.rowCount(), 1);
        QCOMPARE(home.shown()[0].id, std::string("tablet-sample"));
        QVERIFY(home.previewLine().endsWith(QStringLiteral("5 paragraphs")));
        home.setSearch(QStringLiteral("nothing like it"));
        // With no match, the list shows its empty text and the preview falls back to a prompt.
        QCOMPARE(home.emptyText(), QStringLiteral("No scripts match."));
        QCOMPARE(home.previewTitle(), QStringLiteral("Pick a script to preview it."));
    }

    void snapshotsOfHomeAndSettings()
    {
        QQmlEngine engine;
        auto store = memoryStore();
        seedPrompterSample(*store, kNow - 7200000);
        PrompterHomeModel home;
        home.attach(
            store, [] { return kNow; }, [](std::int64_t) { return 0; });
        PrompterSettingsModel settings;
        settings.attach(store);
        const struct {
            const char* file;
            const char* name;
            QObject* model;
            QSize size;
        } screens[] = {
            {"PrompterHomeScreen.qml", "prompter-home-wide.png", &home, {1280, 820}},
            {"PrompterHomeScreen.qml", "prompter-home-phone.png", &home, {390, 844}},
            {"PrompterSettingsScreen.qml", "prompter-settings.png", &settings, {1280, 820}},
        };
        for (const auto& screen : screens) {
            QQuickView view;
            // The screen's model is passed under "home" or "settings", chosen by which model the
            // row holds.
            view.setInitialProperties(
                {{QString::fromLatin1(screen.model == &home ? "home" : "settings"),
                  QVariant::fromValue(screen.model)}});
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            view.resize(screen.size);
            testing::addModuleImports(*view.engine());
            view.setSource(testing::moduleFile("Tellwave.Prompter", screen.file));
            QVERIFY(view.rootObject());
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            snapshot(&view, QString::fromLatin1(screen.name));
        }
    }
};

// The test class is declared in this .cpp, so moc's output is included right after QTEST_MAIN.
QTEST_MAIN(PrompterScreens)
#include "prompterscreens_test.moc"
