#include "../../support/quicktexts.h"
#include "../../support/windowrig.h"
#include "studio/editpagemodel.h"
#include "studio/opentakemodel.h"
#include "studio/studiohomemodel.h"
#include "studio/studiorecordings.h"
#include "studio/studiostorageclient.h"
#include "system/fonts.h"

#include <sqlite3.h>

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <filesystem>
#include <future>
#include <memory>

using namespace tellwave;
namespace fs = std::filesystem;

namespace {

// 5 March 2026, 14:07 UTC: the tests run in UTC.
constexpr std::int64_t kMarch5 = 1'772'719'620'000;

Take take(const std::string& id, const std::string& title, std::int64_t createdAt)
{
    Take made;
    made.id = id;
    made.scriptId = "s1";
    made.title = title;
    made.createdAt = createdAt;
    made.duration = 65.4;
    made.mime = "video/mp4;codecs=avc1.640028,mp4a.40.2";
    made.size = 1'500'000;
    made.status = Take::kReady;
    return made;
}

// A small picture as the recorder stores one: base64 JPEG.
std::string thumbnail(QColor from, QColor to)
{
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 320, 180);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(160, 80), 34, 34);
    painter.drawRoundedRect(110, 120, 100, 70, 30, 30);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 70);
    return bytes.toBase64().toStdString();
}

// Edits stamped a second apart from 5 March on, so their order and dates are known.
StudioDatabase::Options studioOptions(const fs::path& folder)
{
    StudioDatabase::Options options;
    options.folder = folder;
    options.now = [at = kMarch5]() mutable { return at += 1000; };
    return options;
}

// A studio folder of its own with the home's view model over it.
struct Home {
    QTemporaryDir dir;
    fs::path folder = fs::path(dir.path().toStdString()) / "studio";
    QString downloads = dir.filePath(QStringLiteral("Downloads"));
    std::unique_ptr<StudioStorageClient> client;
    StudioRecordings recordings;
    StudioHomeModel model;
    QStringList navigated;
    QStringList shown;

    StudioDatabase::Options options() const { return studioOptions(folder); }

    // Writes straight to the folder, before the model looks.
    template <typename Work> void seed(Work work)
    {
        StudioDatabase database(options());
        work(database);
    }

    void start()
    {
        client = std::make_unique<StudioStorageClient>(std::make_shared<StudioStorage>(options()));
        StudioHomeModel::Setup setup;
        setup.studio = client.get();
        setup.recordings = &recordings;
        setup.navigate = [this](const QString& address) { navigated << address; };
        setup.downloadsFolder = [this] { return downloads; };
        setup.showFolder = [this](const QString& folder) { shown << folder; };
        QSignalSpy loaded(&model, &StudioHomeModel::loaded);
        model.attach(std::move(setup));
        QVERIFY(loaded.wait(5000));
    }

    // Runs `work` on the storage thread, as another window or the recorder would.
    template <typename Work> auto onStorage(Work work)
    {
        return client->storage().submit(std::move(work)).get();
    }

    [[nodiscard]] QVariant takeData(int row, TakeListModel::Role role) const
    {
        TakeListModel* takes = const_cast<StudioHomeModel&>(model).takes();
        return takes->data(takes->index(row), role);
    }

    [[nodiscard]] TakeListModel::Action action(int row) const
    {
        return static_cast<TakeListModel::Action>(takeData(row, TakeListModel::ActionRole).toInt());
    }
};

QStringList texts(QQuickWindow* window)
{
    return testing::visibleTexts(window);
}

} // namespace

// The Studio home, OpenTake and the edit's first page on scratch studio folders, with the
// offscreen platform; snapshots land in the build folder's snapshots/ to be looked at.
class StudioHome : public QObject {
    Q_OBJECT

private:
    testing::WindowRig m_rig;

    // Writes to the studio of the rig's windows.
    void seedWindowStudio(const std::function<void(StudioDatabase&)>& work)
    {
        StudioDatabase database(studioOptions(m_rig.studioFolder));
        work(database);
    }

    static void snapshot(QQuickWindow* window, const QString& name)
    {
        QTest::qWait(300); // thumbnails decode off the GUI thread
        const QString folder = QStringLiteral(TELLWAVE_SNAPSHOTS);
        QDir().mkpath(folder);
        QVERIFY(window->grabWindow().save(folder + QLatin1Char('/') + name));
    }

    // Three takes (camera; screen only, with a picture; screen and camera), two edits.
    static void seedSample(StudioDatabase& database)
    {
        Take camera = take("t-camera", "Channel trailer", kMarch5 - 86'400'000);
        camera.thumb = thumbnail(QColor("#2b5876"), QColor("#4e4376"));
        Take screen = take("t-screen", "How to export: the short version!", kMarch5);
        screen.screen = TakeScreen{"video/webm;codecs=vp9", 2560, 1440, 500'000, true};
        screen.camera = false;
        screen.thumb = thumbnail(QColor("#134e5e"), QColor("#71b280"));
        Take both = take("t-both", "Desk tour", kMarch5 - 3'600'000);
        both.screen = TakeScreen{"video/mp4", 1920, 1080, 2'000'000'000, false};
        both.camera = true;
        for (const Take& each : {camera, screen, both}) {
            QVERIFY(database.putTake(each));
        }
        Project cut = newProjectFromTake(camera, {"e-cut", "c1", kMarch5});
        QVERIFY(database.putProject(cut));
        Project voices =
            newVoiceProject("Podcast pilot", {VoiceOver{}, VoiceOver{}}, {"e-voices", "", kMarch5});
        QVERIFY(database.putProject(voices));
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        ::tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        loadEmbeddedFonts();
    }

    void init()
    {
        QVERIFY(m_rig.dir.isValid());
        m_rig.reset();
    }

    void cleanup()
    {
        // The screens drew without a warning of the engine's.
        QVERIFY(m_rig.failures->failures().empty());
        QVERIFY(m_rig.failures->warnings().empty());
        m_rig.clear();
        StudioRecordings::instance().end(QStringLiteral("t-live"));
    }

    void listsTakesAndEditsWithTheirLines()
    {
        Home home;
        home.seed(seedSample);
        home.start();
        QCOMPARE(home.model.state(), StudioHomeModel::State::Ready);
        QAbstractItemModelTester tester(home.model.takes());
        TakeListModel* takes = home.model.takes();
        QCOMPARE(takes->rowCount(), 3);

        struct Row {
            const char* id;
            const char* tag;
            const char* line;
            bool thumb;
        };
        // Newest first; the screen's size counts with the main recording's.
        const Row rows[] = {
            {"t-screen", "SCREEN", "5 Mar, 14:07 · 01:05 · 2 MB", true},
            {"t-both", "SCREEN + CAMERA", "5 Mar, 13:07 · 01:05 · 2.0 GB", false},
            {"t-camera", "", "4 Mar, 14:07 · 01:05 · 2 MB", true},
        };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(home.takeData(i, TakeListModel::IdRole).toString(),
                     QString::fromLatin1(rows[i].id));
            QCOMPARE(home.takeData(i, TakeListModel::TagRole).toString(),
                     QString::fromUtf8(rows[i].tag));
            QCOMPARE(home.takeData(i, TakeListModel::LineRole).toString(),
                     QString::fromUtf8(rows[i].line));
            const QString thumb = home.takeData(i, TakeListModel::ThumbRole).toString();
            QCOMPARE(thumb.startsWith(QStringLiteral("data:image/jpeg;base64,")), rows[i].thumb);
            QCOMPARE(home.action(i), TakeListModel::Action::Ready);
        }

        EditListModel* edits = home.model.edits();
        QCOMPARE(edits->rowCount(), 2);
        QCOMPARE(edits->data(edits->index(0), EditListModel::IdRole).toString(),
                 QStringLiteral("e-voices"));
        QCOMPARE(edits->data(edits->index(0), EditListModel::LineRole).toString(),
                 QStringLiteral("2 lines · voices · edited 5 Mar"));
        QCOMPARE(edits->data(edits->index(0), EditListModel::ThumbRole).toString(), QString());
        QCOMPARE(edits->data(edits->index(1), EditListModel::LineRole).toString(),
                 QStringLiteral("16:9 · edited 5 Mar"));
        // An edit shows the picture of its first take.
        QCOMPARE(edits->data(edits->index(1), EditListModel::ThumbRole).toString(),
                 home.takeData(2, TakeListModel::ThumbRole).toString());

        QVERIFY(home.model.usage().endsWith(QStringLiteral(" used on this device")));
        QCOMPARE(home.model.unreadableNotice(), QString());
        QCOMPARE(home.model.deleteTakeQuestion(QStringLiteral("t-both")),
                 QStringLiteral("Delete “Desk tour”? The recording is removed from this device."));
        QCOMPARE(home.model.deleteEditQuestion(QStringLiteral("e-voices")),
                 QStringLiteral("Delete the edit “Podcast pilot”? Your takes are kept."));
    }

    // Recover only for a take no recording of this program is writing; Recovering… while it
    // runs; then a ready take whose title says it was recovered.
    void recoverFollowsTheRecordingAndTheRecovery()
    {
        Home home;
        home.seed([](StudioDatabase& database) {
            Take left = take("t-left", "Left behind", kMarch5);
            left.status = Take::kRecording;
            left.size = 0;
            QVERIFY(database.putTake(left));
            QVERIFY(database.putPiece("t-left", 0, "first second"));
            QVERIFY(database.putPiece("t-left", 1, " and the next"));
        });
        home.start();
        QCOMPARE(home.action(0), TakeListModel::Action::Recover);

        home.recordings.begin(QStringLiteral("t-left"));
        QCOMPARE(home.action(0), TakeListModel::Action::Recording);
        home.model.recover(QStringLiteral("t-left"));
        QTest::qWait(100);
        auto untouched = home.onStorage([](StudioDatabase& db) { return db.getTake("t-left"); });
        QVERIFY(untouched && untouched.value()->isRecording());

        home.recordings.end(QStringLiteral("t-left"));
        QCOMPARE(home.action(0), TakeListModel::Action::Recover);
        QSignalSpy loaded(&home.model, &StudioHomeModel::loaded);
        home.model.recover(QStringLiteral("t-left"));
        QCOMPARE(home.action(0), TakeListModel::Action::Recovering);
        QTRY_COMPARE_WITH_TIMEOUT(home.action(0), TakeListModel::Action::Ready, 5000);
        QCOMPARE(home.takeData(0, TakeListModel::TitleRole).toString(),
                 QStringLiteral("Left behind (recovered)"));
        QVERIFY(home.takeData(0, TakeListModel::LineRole)
                    .toString()
                    .endsWith(QStringLiteral(" · 1 KB")));
        QCOMPARE(home.model.toast(), QString());
    }

    void deletingATakeOrAnEditRemovesOnlyIt()
    {
        Home home;
        home.seed(seedSample);
        home.start();
        QSignalSpy loaded(&home.model, &StudioHomeModel::loaded);
        home.model.deleteTake(QStringLiteral("t-camera"));
        QTRY_COMPARE_WITH_TIMEOUT(home.model.takes()->count(), 2, 5000);
        QVERIFY(!home.model.takes()->find(QStringLiteral("t-camera")));
        // The edit made from it stays.
        QCOMPARE(home.model.edits()->count(), 2);

        home.model.deleteEdit(QStringLiteral("e-cut"));
        QTRY_COMPARE_WITH_TIMEOUT(home.model.edits()->count(), 1, 5000);
        QCOMPARE(home.model.takes()->count(), 2);
        auto gone = home.onStorage([](StudioDatabase& db) { return db.getProject("e-cut"); });
        QVERIFY(gone && !gone.value());
    }

    // Into a Downloads folder made when missing, under a free name, then a toast that shows
    // the folder.
    void downloadWritesNumberedFilesAndSaysWhere()
    {
        Home home;
        home.seed([](StudioDatabase& database) {
            QVERIFY(database.putTake(take("t1", "Intro: take 3!", kMarch5)));
            QVERIFY(database.putFile({"t1", "take", "video/mp4", "", 0, std::nullopt},
                                     "the recording's bytes"));
            QVERIFY(database.putTake(take("t-empty", "Nothing stored", kMarch5 - 1)));
        });
        home.start();
        QVERIFY(!QFileInfo::exists(home.downloads));

        home.model.download(QStringLiteral("t1"));
        QTRY_VERIFY_WITH_TIMEOUT(!home.model.toast().isEmpty(), 5000);
        QCOMPARE(home.model.toast(), QStringLiteral("Saved “Intro take 3.mp4” to Downloads."));
        home.model.dismissToast();
        home.model.download(QStringLiteral("t1"));
        QTRY_VERIFY_WITH_TIMEOUT(!home.model.toast().isEmpty(), 5000);
        QCOMPARE(home.model.toast(), QStringLiteral("Saved “Intro take 3 (2).mp4” to Downloads."));
        QVERIFY(home.model.toastShowsFolder());
        for (const char* name : {"Intro take 3.mp4", "Intro take 3 (2).mp4"}) {
            QFile file(home.downloads + QLatin1Char('/') + QLatin1String(name));
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            QCOMPARE(file.readAll(), QByteArray("the recording's bytes"));
        }
        home.model.showDownloads();
        QCOMPARE(home.shown, QStringList{home.downloads});

        home.model.dismissToast();
        home.model.download(QStringLiteral("t-empty"));
        QTRY_VERIFY_WITH_TIMEOUT(!home.model.toast().isEmpty(), 5000);
        QVERIFY(home.model.toast().startsWith(QStringLiteral("There was nothing to download")));
        QVERIFY(!home.model.toastShowsFolder());
        QCOMPARE(QDir(home.downloads).entryList(QDir::Files).size(), 2);
    }

    // A record that can't be read hides nothing else and is counted once, however often the
    // list loads.
    void anUnreadableRecordIsCountedOnce()
    {
        Home home;
        home.seed([](StudioDatabase& database) {
            QVERIFY(database.putTake(take("t1", "Readable", kMarch5)));
        });
        {
            sqlite3* db = nullptr;
            const std::string path = (home.folder / StudioDatabase::kFileName).string();
            QCOMPARE(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db,
                                  "INSERT INTO takes VALUES ('bad', 1, '{\"id\": [nope', '', '');",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }
        home.start();
        QCOMPARE(home.model.takes()->count(), 1);
        QCOMPARE(home.model.unreadable(), 1);
        QVERIFY(home.model.unreadableNotice().startsWith(QStringLiteral("Some takes or edits")));

        QSignalSpy loaded(&home.model, &StudioHomeModel::loaded);
        QVERIFY(home.onStorage(
            [](StudioDatabase& db) { return db.putTake(take("t2", "Another", kMarch5 + 1)); }));
        QVERIFY(loaded.wait(5000));
        QCOMPARE(home.model.takes()->count(), 2);
        QCOMPARE(home.model.unreadable(), 1);
    }

    // The message stands in place of the lists, and the next load opens the storage again.
    void storageThatCantOpenSaysSoAndTriesAgain()
    {
        Home home;
        {
            QFile blocker(QString::fromStdString(home.folder.string()));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.write("not a folder");
        }
        home.start();
        QCOMPARE(home.model.state(), StudioHomeModel::State::Failed);
        QCOMPARE(home.model.failure(),
                 QStringLiteral("Couldn’t open Studio storage on this device."));
        QCOMPARE(home.model.takes()->count(), 0);
        QCOMPARE(home.model.usage(), QString());

        QVERIFY(QFile::remove(QString::fromStdString(home.folder.string())));
        QSignalSpy loaded(&home.model, &StudioHomeModel::loaded);
        home.model.reload();
        QVERIFY(loaded.wait(5000));
        QCOMPARE(home.model.state(), StudioHomeModel::State::Ready);
        QCOMPARE(home.model.failure(), QString());
    }

    void openTakeGivesTheTakesEditOrSaysItIsMissing()
    {
        Home home;
        home.seed([](StudioDatabase& database) {
            QVERIFY(database.putTake(take("t1", "Opened", kMarch5)));
        });
        home.start();
        QStringList replaced;
        OpenTakeModel first;
        first.open(*home.client, QStringLiteral("t1"),
                   [&](const QString& address) { replaced << address; });
        QTRY_COMPARE_WITH_TIMEOUT(replaced.size(), 1, 5000);
        QVERIFY(replaced[0].startsWith(QStringLiteral("/studio/")));
        // The same take opens the same edit.
        OpenTakeModel again;
        again.open(*home.client, QStringLiteral("t1"),
                   [&](const QString& address) { replaced << address; });
        QTRY_COMPARE_WITH_TIMEOUT(replaced.size(), 2, 5000);
        QCOMPARE(replaced[1], replaced[0]);

        OpenTakeModel missing;
        QCOMPARE(missing.message(), QStringLiteral("Opening…"));
        missing.open(*home.client, QStringLiteral("nope"),
                     [&](const QString& address) { replaced << address; });
        QTRY_VERIFY_WITH_TIMEOUT(missing.failed(), 5000);
        QCOMPARE(missing.message(), QStringLiteral("That take isn’t on this device."));
        QCOMPARE(replaced.size(), 2);
    }

    // An answer that comes after its window's client is gone is dropped, not delivered to it.
    void answersForAClientThatIsGoneAreDropped()
    {
        QTemporaryDir dir;
        StudioDatabase::Options options;
        options.folder = dir.filePath(QStringLiteral("studio")).toStdString();
        auto storage = std::make_shared<StudioStorage>(options);
        auto client = std::make_unique<StudioStorageClient>(storage);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        storage->post([released](StudioDatabase&) { released.wait(); });
        bool answered = false;
        client->call([](StudioDatabase& db) { return db.listTakes(); },
                     [&answered](const Result<StudioList<Take>>&) { answered = true; });
        client.reset();
        release.set_value();
        storage->submit([](StudioDatabase&) { return 0; }).get();
        QTest::qWait(50);
        QVERIFY(!answered);
    }

    // "Edit in Studio" as the saved toast leads: through OpenTake to the edit's page, which
    // names it and leads back; the history keeps no OpenTake to come back to.
    void editInStudioOpensTheEditsPage()
    {
        seedWindowStudio([](StudioDatabase& database) {
            QVERIFY(database.putTake(take("t9", "Morning read", kMarch5)));
        });
        QQuickWindow* window = m_rig.open(QStringLiteral("/app"));
        QVERIFY(window);
        WindowContext* ctx = m_rig.context(window);
        ctx->navigate(QStringLiteral("/studio/new/t9"));
        QTRY_VERIFY_WITH_TIMEOUT(!ctx->path().startsWith(QStringLiteral("/studio/new/")), 5000);
        QVERIFY(ctx->path().startsWith(QStringLiteral("/studio/")));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Morning read")));
        QCOMPARE(window->title(), QStringLiteral("Studio · Tellwave"));
        ctx->back();
        QCOMPARE(ctx->path(), QStringLiteral("/app"));

        ctx->navigate(QStringLiteral("/studio/new/gone"));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("That take isn’t on this device.")));
        QCOMPARE(ctx->path(), QStringLiteral("/studio/new/gone"));
        ctx->navigate(QStringLiteral("/studio/gone"));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("That edit isn’t on this device.")));
        QQuickItem* back =
            testing::findVisibleItem(window, "objectName", QStringLiteral("editBack"));
        QVERIFY(back);
        back->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(ctx->path(), QStringLiteral("/studio"));
    }

    // Arrows choose a take, Delete asks, Escape keeps it, Enter on the question deletes it.
    void theKeyboardChoosesAndDeletesTakes()
    {
        seedWindowStudio(seedSample);
        QQuickWindow* window = m_rig.open(QStringLiteral("/studio"));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Desk tour")));
        QQuickItem* list =
            testing::findVisibleItem(window, "objectName", QStringLiteral("takeList"));
        QVERIFY(list);
        QTRY_VERIFY(list->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Down); // the second take
        QCOMPARE(list->property("currentIndex").toInt(), 1);
        QTest::keyClick(window, Qt::Key_Delete);
        const QString question =
            QStringLiteral("Delete “Desk tour”? The recording is removed from this device.");
        QTRY_VERIFY(texts(window).contains(question));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!texts(window).contains(question));
        QVERIFY(texts(window).contains(QStringLiteral("Desk tour")));

        QTRY_VERIFY(list->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Delete);
        QTRY_VERIFY(texts(window).contains(question));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!texts(window).contains(QStringLiteral("Desk tour")), 5000);
        QVERIFY(texts(window).contains(QStringLiteral("Channel trailer")));
    }

    void snapshots()
    {
        QQuickWindow* window = m_rig.open(QStringLiteral("/studio"));
        QVERIFY(window);
        window->resize(1280, 820);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("No takes yet")));
        QVERIFY(texts(window).contains(QStringLiteral("Open the prompter")));
        snapshot(window, QStringLiteral("studio-empty.png"));
        m_rig.clear();

        m_rig.reset();
        seedWindowStudio(seedSample);
        window = m_rig.open(QStringLiteral("/studio"));
        window->resize(1280, 820);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Desk tour")));
        QVERIFY(texts(window).contains(QStringLiteral("EDITS")));
        QVERIFY(texts(window).contains(QStringLiteral("Podcast pilot")));
        snapshot(window, QStringLiteral("studio-takes.png"));
        m_rig.clear();

        // One take is being recorded by this program, another was left by one that stopped.
        m_rig.reset();
        seedWindowStudio([](StudioDatabase& database) {
            Take live = take("t-live", "Product launch", kMarch5);
            live.status = Take::kRecording;
            live.thumb = thumbnail(QColor("#41295a"), QColor("#2f0743"));
            QVERIFY(database.putTake(live));
            Take left = take("t-left", "Product launch", kMarch5 - 600'000);
            left.status = Take::kRecording;
            QVERIFY(database.putTake(left));
            QVERIFY(database.putTake(take("t-done", "Weekly update", kMarch5 - 86'400'000)));
        });
        StudioRecordings::instance().begin(QStringLiteral("t-live"));
        window = m_rig.open(QStringLiteral("/studio"));
        window->resize(1280, 820);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("RECORDING…")));
        QVERIFY(texts(window).contains(QStringLiteral("Recover")));
        snapshot(window, QStringLiteral("studio-recording.png"));
    }
};

QTEST_MAIN(StudioHome)
#include "studiohome_test.moc"
