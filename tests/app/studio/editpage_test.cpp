#include "../../support/mediaprobe.h"
#include "../../support/quicktexts.h"
#include "../../support/windowrig.h"
#include "studio/editpagemodel.h"
#include "studio/exportdialogmodel.h"
#include "studio/exportfolder.h"
#include "studio/studiorules.h"
#include "system/fonts.h"
#include "text/readtime.h"

#include <sys/stat.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

using namespace tellwave;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMarch5 = 1'772'719'620'000;

// A 12 s camera take: "um" at 1 s, a long silence from 5 s to 8 s, and a restarted line.
Take readingTake(const std::string& id, const std::string& title)
{
    Take take;
    take.id = id;
    take.scriptId = "s1";
    take.title = title;
    take.createdAt = kMarch5;
    take.duration = 12;
    take.mime = "video/mp4";
    take.size = 400'000;
    take.status = Take::kReady;
    take.scriptBody = "Hello and welcome. This is my talk about the studio. Thanks for watching.";
    take.timeline.duration = 12;
    take.timeline.words = {{"hello", 0.4}, {"um", 1.0},       {"and", 1.6},    {"welcome", 2.0},
                           {"this", 3.0},  {"is", 3.3},       {"my", 3.6},     {"talk", 4.0},
                           {"about", 8.3}, {"the", 8.8},      {"studio", 9.2}, {"thanks", 10.2},
                           {"for", 10.6},  {"watching", 11.0}};
    for (int k = 0; k < 120; ++k) {
        take.timeline.rms.push_back(k >= 50 && k < 80 ? 0.001 : 0.1);
    }
    for (int k = 0; k <= 13; ++k) {
        take.timeline.cursor.push_back({0.4 + k * 0.8, k});
    }
    return take;
}

QStringList texts(QQuickWindow* window)
{
    return testing::visibleTexts(window);
}

// A stand-in for the export: reports its progress, then waits to be told how to end.
struct FakeExport {
    std::mutex mutex;
    std::condition_variable wake;
    enum class End { None, File, Failure, Silent } end = End::None;
    std::filesystem::path folder;
    std::string failure;
    int runs = 0;

    ExportRunner runner()
    {
        return [this](const ExportChoice& choice, ExportControl& control) {
            {
                const std::lock_guard lock(mutex);
                ++runs;
            }
            control.progress(0.42);
            std::unique_lock lock(mutex);
            // The dialog's cancel only sets the flag, as it does for the real export: look often.
            for (int k = 0; k < 500 && end == End::None && !control.cancelled; ++k) {
                wake.wait_for(lock, std::chrono::milliseconds(20));
            }
            ExportOutcome outcome;
            if (control.cancelled) {
                outcome.cancelled = true;
            } else if (end == End::File) {
                outcome.name = choice.video ? "My talk.mp4" : "My talk.m4a";
                outcome.file = folder / outcome.name;
                std::ofstream(outcome.file) << "not really a video";
                outcome.mimeType = choice.video ? "video/mp4" : "audio/mp4";
                outcome.bytes = 12'400'000;
            } else if (end == End::Failure) {
                outcome.error = failure;
            }
            end = End::None;
            return outcome;
        };
    }

    void finish(End how, std::string message = {})
    {
        const std::lock_guard lock(mutex);
        end = how;
        failure = std::move(message);
        wake.notify_all();
    }
};

} // namespace

// The first page of an edit and its export dialog, in real windows on the offscreen platform;
// snapshots land in the build folder's snapshots/ to be looked at.
class EditPage : public QObject {
    Q_OBJECT

private:
    testing::WindowRig m_rig;

    void seed(const std::function<void(StudioDatabase&)>& work)
    {
        StudioDatabase::Options options;
        options.folder = m_rig.studioFolder;
        StudioDatabase database(options);
        work(database);
    }

    // A camera take, its edit "e1", and a voice-only edit "e-voice" without lines.
    void seedSample(bool withPicture = false)
    {
        QTemporaryDir media;
        const fs::path video = fs::path(media.path().toStdString()) / "take.webm";
        const bool made =
            withPicture &&
            testing::runShell("ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x360:rate=10:"
                              "duration=12 -c:v libvpx -b:v 1M " +
                              testing::quoted(video))
                    .status == 0;
        seed([&](StudioDatabase& database) {
            const Take take = readingTake("t1", "My talk");
            QVERIFY(database.putTake(take));
            if (made) {
                StoredFile file;
                file.id = "t1";
                file.name = "take.webm";
                file.type = "video/webm";
                QVERIFY(database.importFile(file, video));
            }
            QVERIFY(database.putProject(newProjectFromTake(take, {"e1", "c1", kMarch5})));
            QVERIFY(database.putProject(
                newVoiceProject("Podcast pilot", {}, {"e-voice", "", kMarch5})));
        });
    }

    std::optional<Project> stored(const std::string& id)
    {
        StudioDatabase::Options options;
        options.folder = m_rig.studioFolder;
        StudioDatabase database(options);
        auto project = database.getProject(id);
        return project ? project.value() : std::nullopt;
    }

    // The page at `/studio/<id>`, loaded.
    EditPageModel* openPage(QQuickWindow*& window, const QString& id, QSize size = {1280, 820})
    {
        window = m_rig.open(QStringLiteral("/studio/") + id);
        if (!window) {
            return nullptr;
        }
        window->resize(size);
        if (!QTest::qWaitForWindowExposed(window)) {
            return nullptr;
        }
        QQuickItem* screen = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                screen = testing::findVisibleItem(window, "objectName", QStringLiteral("editPage"));
                return screen != nullptr;
            },
            5000);
        auto* page = shown ? screen->findChild<EditPageModel*>() : nullptr;
        if (page && !QTest::qWaitFor(
                        [page] { return page->state() != EditPageModel::State::Loading; }, 5000)) {
            return nullptr;
        }
        return page;
    }

    static void snapshot(QQuickWindow* window, const QString& name)
    {
        QTest::qWait(200);
        const QString folder = QStringLiteral(TELLWAVE_SNAPSHOTS);
        QDir().mkpath(folder);
        QVERIFY(window->grabWindow().save(folder + QLatin1Char('/') + name));
    }

    static void click(QQuickWindow* window, const QString& objectName)
    {
        QQuickItem* item = testing::findVisibleItem(window, "objectName", objectName);
        QVERIFY2(item, qPrintable(objectName));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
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
        QVERIFY(m_rig.failures->failures().empty());
        QVERIFY(m_rig.failures->warnings().empty());
        m_rig.clear();
    }

    // The header, the stage's line and both panels with the take's counts; a voice-only edit
    // has neither panel and nothing to export.
    void showsTheEditWithItsCountsAndTexts()
    {
        seedSample();
        QQuickWindow* window = nullptr;
        EditPageModel* page = openPage(window, QStringLiteral("e1"));
        QVERIFY(page);
        QCOMPARE(page->state(), EditPageModel::State::Found);
        const QStringList shown = texts(window);
        for (const char* text : {"‹ Studio",
                                 "My talk",
                                 "Shape",
                                 "16:9",
                                 "9:16",
                                 "1:1",
                                 "Export",
                                 "Captions",
                                 "Subtitle",
                                 "Bold",
                                 "CLEAN UP",
                                 "Filler words",
                                 "um, uh, er",
                                 "Long pauses",
                                 "shortened, not removed",
                                 "Restarted lines",
                                 "keeps your last attempt",
                                 "VOICE",
                                 "Original",
                                 "Natural",
                                 "Broadcast",
                                 "Warm",
                                 "Reduce background noise",
                                 "Even out loudness"}) {
            QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
        }
        QCOMPARE(page->fillerCount(), 1);
        QVERIFY(page->pauseCount() >= 1);
        QVERIFY(page->canExport());
        QVERIFY(shown.contains(page->trimmedLine()));
        QVERIFY(page->trimmedLine().contains(QStringLiteral(" trimmed from 00:12")));
        QVERIFY(shown.contains(QStringLiteral("00:00 / ") +
                               QString::fromStdString(formatClock(
                                   static_cast<std::int64_t>(page->duration() * 1000)))));

        page->setCleanup(QStringLiteral("fillers"), false);
        page->setCleanup(QStringLiteral("pauses"), false);
        page->setCleanup(QStringLiteral("retakes"), false);
        QCOMPARE(page->trimmedLine(), QStringLiteral("Nothing trimmed yet"));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Nothing trimmed yet")));
        m_rig.clear();

        m_rig.reset();
        seedSample();
        page = openPage(window, QStringLiteral("e-voice"));
        QVERIFY(page);
        QVERIFY(texts(window).contains(QStringLiteral("Podcast pilot")));
        QVERIFY(!texts(window).contains(QStringLiteral("CLEAN UP")));
        QVERIFY(!texts(window).contains(QStringLiteral("VOICE")));
        QVERIFY(!page->canExport());
        QQuickItem* exportButton =
            testing::findVisibleItem(window, "objectName", QStringLiteral("exportButton"));
        QVERIFY(exportButton);
        QVERIFY(!exportButton->property("enabled").toBool());
    }

    // A burst of changes is stored once, after the pause; undo and redo walk them; a title is
    // cut to 120 characters; leaving stores what is left at once.
    void changesAreStoredOnceAfterThePause()
    {
        seedSample();
        QQuickWindow* window = nullptr;
        EditPageModel* page = openPage(window, QStringLiteral("e1"));
        QVERIFY(page);
        QSignalSpy saved(page, &EditPageModel::saved);
        click(window, QStringLiteral("switch:Filler words"));
        QVERIFY(!page->fillers());
        page->setDenoise(true);
        page->setPreset(QStringLiteral("broadcast"));
        QTest::qWait(EditPageModel::kSaveDelayMs / 2);
        QCOMPARE(saved.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 3000);
        QCOMPARE(saved.at(0).at(0).toString(), QString());
        QTest::qWait(EditPageModel::kSaveDelayMs * 2);
        QCOMPARE(saved.count(), 1);
        auto edit = stored("e1");
        QVERIFY(edit);
        QVERIFY(!edit->cleanup.fillers);
        QVERIFY(edit->audio.denoise);
        QCOMPARE(edit->audio.preset, std::string("broadcast"));

        page->undo();
        QCOMPARE(page->preset(), QStringLiteral("natural"));
        QVERIFY(page->denoise());
        page->undo();
        page->undo();
        QVERIFY(page->fillers());
        QVERIFY(!page->canUndo());
        page->redo();
        QVERIFY(!page->fillers());

        page->setTitle(QString(200, QLatin1Char('x')));
        QCOMPARE(page->title().size(), 120);
        // Leaving before the pause is over still stores the latest edit.
        m_rig.context(window)->navigate(QStringLiteral("/studio"));
        QTRY_VERIFY_WITH_TIMEOUT(stored("e1") && stored("e1")->title == std::string(120, 'x'),
                                 5000);
        QVERIFY(!stored("e1")->cleanup.fillers);
    }

    // The stage takes the edit's shape and the captions' style, at the frame size of 720.
    void theShapeChangesTheStage()
    {
        seedSample();
        QQuickWindow* window = nullptr;
        EditPageModel* page = openPage(window, QStringLiteral("e1"));
        QVERIFY(page);
        QQuickItem* stage =
            testing::findVisibleItem(window, "objectName", QStringLiteral("stageView"));
        QVERIFY(stage);
        struct Case {
            const char* shape;
            QSize frame;
        };
        for (const Case& shape :
             {Case{"9:16", {720, 1280}}, Case{"1:1", {720, 720}}, Case{"16:9", {1280, 720}}}) {
            click(window, QStringLiteral("choice:") + QString::fromUtf8(shape.shape));
            QCOMPARE(page->aspect(), QString::fromUtf8(shape.shape));
            QCOMPARE(page->frame().size(), shape.frame);
            QTRY_COMPARE(qRound(stage->width() * shape.frame.height() / stage->height()),
                         shape.frame.width());
        }
        page->setCaptionStyle(QStringLiteral("bold"));
        QCOMPARE(page->captionStyle(), QStringLiteral("bold"));
        page->setCaptionsOn(false);
        QVERIFY(!texts(window).contains(QStringLiteral("Subtitle")));
        QVERIFY(stored("e1"));
    }

    // Each state of the dialog with a stand-in export: progress, cancel, failure, a result
    // downloaded under a free name, and a result nobody downloads removed with the dialog.
    void theExportDialogGoesThroughItsStates()
    {
        QTemporaryDir dir;
        FakeExport fake;
        fake.folder = dir.filePath(QStringLiteral("exports")).toStdString();
        fs::create_directories(fake.folder);
        const QString downloads = dir.filePath(QStringLiteral("Downloads"));
        auto model = std::make_unique<ExportDialogModel>();
        ExportDialogModel::Setup setup;
        setup.runner = fake.runner();
        setup.downloadsFolder = [downloads] { return downloads; };
        setup.canMake = [](bool video) { return !video; };
        model->attach(setup);
        model->open({true, false, QStringLiteral("16:9"), 75, true, true});
        QVERIFY(!model->video());
        QCOMPARE(model->cantMake(), QString());
        QCOMPARE(model->line(), QStringLiteral("01:15 · voices and music, mixed into one audio "
                                               "file. Made on this device; nothing is uploaded."));
        model->setVideo(true);
        QCOMPARE(model->cantMake(), QStringLiteral("This computer can’t make video files."));
        model->start();
        QCOMPARE(model->phase(), ExportDialogModel::Phase::Choose);

        setup.canMake = nullptr;
        model->attach(setup);
        model->open({false, true, QStringLiteral("9:16"), 75, false, false});
        QVERIFY(model->video());
        QCOMPARE(model->quality(), 1080);
        QCOMPARE(model->line(), QStringLiteral("01:15 · 9:16 · no captions. Made on this device; "
                                               "nothing is uploaded."));
        QCOMPARE(model->qualities().size(), 3);
        QCOMPARE(model->qualities().at(2).toMap().value(QStringLiteral("small")).toString(),
                 QStringLiteral("1440×2560"));
        model->start();
        QCOMPARE(model->phase(), ExportDialogModel::Phase::Working);
        QTRY_COMPARE(model->progressText(),
                     QStringLiteral("42% · keep this screen open until it finishes."));
        QVERIFY(!model->close());
        model->cancel();
        QTRY_COMPARE(model->phase(), ExportDialogModel::Phase::Choose);

        model->start();
        fake.finish(FakeExport::End::Failure,
                    "The recording for “My talk” is missing from this device.");
        QTRY_COMPARE(model->phase(), ExportDialogModel::Phase::Failed);
        QCOMPARE(model->error(),
                 QStringLiteral("The recording for “My talk” is missing from this device."));
        model->start(); // "Try again"
        fake.finish(FakeExport::End::Silent);
        QTRY_COMPARE(model->phase(), ExportDialogModel::Phase::Failed);
        QCOMPARE(model->error(), QStringLiteral("The export didn’t finish."));

        for (const QString& expected :
             {QStringLiteral("My talk.mp4"), QStringLiteral("My talk (2).mp4")}) {
            model->start();
            fake.finish(FakeExport::End::File);
            QTRY_COMPARE(model->phase(), ExportDialogModel::Phase::Done);
            QCOMPARE(model->downloadLabel(), QStringLiteral("Download MP4"));
            QCOMPARE(model->sizeText(), QStringLiteral("12 MB"));
            QVERIFY(model->resultIsVideo());
            QVERIFY(fs::exists(fake.folder / "My talk.mp4"));
            model->download();
            QTRY_COMPARE(model->toast(),
                         QStringLiteral("Saved “") + expected + QStringLiteral("” to Downloads."));
            QVERIFY(QFile::exists(downloads + QLatin1Char('/') + expected));
            QVERIFY(!fs::exists(fake.folder / "My talk.mp4"));
            QCOMPARE(model->resultUrl().toLocalFile(), downloads + QLatin1Char('/') + expected);
            QVERIFY(model->close());
            QVERIFY(QFile::exists(downloads + QLatin1Char('/') + expected));
        }

        // Not downloaded: closing the dialog, or its going, removes the file.
        model->start();
        fake.finish(FakeExport::End::File);
        QTRY_COMPARE(model->phase(), ExportDialogModel::Phase::Done);
        QVERIFY(model->close());
        QVERIFY(!fs::exists(fake.folder / "My talk.mp4"));
        model->start();
        fake.finish(FakeExport::End::File);
        QTRY_COMPARE(model->phase(), ExportDialogModel::Phase::Done);
        model.reset();
        QVERIFY(!fs::exists(fake.folder / "My talk.mp4"));
        QCOMPARE(fake.runs, 7);
    }

    // Leftovers of a crash in exports/ go when a page opens; today's files stay.
    void oldExportsAreRemovedWhenAPageOpens()
    {
        seedSample();
        const fs::path exports = exportsFolder(m_rig.studioFolder);
        fs::create_directories(exports);
        std::ofstream(exports / "old.mp4") << "left by a crash";
        std::ofstream(exports / "new.mp4") << "being written";
        const utimbuf twoDaysAgo{std::time(nullptr) - 2 * 86'400, std::time(nullptr) - 2 * 86'400};
        QCOMPARE(::utime((exports / "old.mp4").c_str(), &twoDaysAgo), 0);
        QQuickWindow* window = nullptr;
        QVERIFY(openPage(window, QStringLiteral("e1")));
        QTRY_VERIFY(!fs::exists(exports / "old.mp4"));
        QVERIFY(fs::exists(exports / "new.mp4"));
    }

    void snapshots()
    {
        seedSample(true);
        QQuickWindow* window = nullptr;
        EditPageModel* page = openPage(window, QStringLiteral("e1"));
        QVERIFY(page);
        QTest::qWait(1500); // the camera's first frame
        snapshot(window, QStringLiteral("editpage-1280.png"));
        window->resize(900, 600);
        snapshot(window, QStringLiteral("editpage-900.png"));
        page->setAspect(QStringLiteral("9:16"));
        page->setCaptionStyle(QStringLiteral("bold"));
        window->resize(1280, 820);
        snapshot(window, QStringLiteral("editpage-tall.png"));
        page->setAspect(QStringLiteral("16:9"));

        auto* dialog = window->contentItem()->findChild<ExportDialogModel*>();
        if (!dialog) {
            QQuickItem* screen =
                testing::findVisibleItem(window, "objectName", QStringLiteral("editPage"));
            dialog = screen->findChild<ExportDialogModel*>();
        }
        QVERIFY(dialog);
        QTemporaryDir dir;
        FakeExport fake;
        fake.folder = dir.path().toStdString();
        ExportDialogModel::Setup setup;
        setup.runner = fake.runner();
        setup.downloadsFolder = [&dir] { return dir.filePath(QStringLiteral("Downloads")); };
        dialog->attach(setup);
        click(window, QStringLiteral("exportButton"));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Export video")));
        QVERIFY(texts(window).contains(QStringLiteral("What to export")));
        QVERIFY(texts(window).contains(QStringLiteral("1080p")));
        QVERIFY(texts(window).contains(QStringLiteral("1920×1080")));
        snapshot(window, QStringLiteral("export-choose.png"));
        click(window, QStringLiteral("exportStart"));
        QTRY_VERIFY(texts(window).contains(
            QStringLiteral("42% · keep this screen open until it finishes.")));
        // Escape does not close it while it works.
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(texts(window).contains(QStringLiteral("Cancel")));
        snapshot(window, QStringLiteral("export-working.png"));
        fake.finish(FakeExport::End::File);
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Download MP4")));
        QVERIFY(texts(window).contains(QStringLiteral("12 MB")));
        snapshot(window, QStringLiteral("export-done.png"));
        click(window, QStringLiteral("exportDownload"));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Saved “My talk.mp4” to Downloads.")));
        QVERIFY(texts(window).contains(QStringLiteral("Show in folder")));
        snapshot(window, QStringLiteral("export-downloaded.png"));
        click(window, QStringLiteral("exportClose"));
        QTRY_VERIFY(!texts(window).contains(QStringLiteral("Download MP4")));
        click(window, QStringLiteral("exportButton"));
        click(window, QStringLiteral("exportStart"));
        fake.finish(FakeExport::End::Failure, "The export didn’t finish.");
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Try again")));
        snapshot(window, QStringLiteral("export-error.png"));
        click(window, QStringLiteral("exportClose"));

        m_rig.clear();
        m_rig.reset();
        window = m_rig.open(QStringLiteral("/studio/gone"));
        QVERIFY(window);
        window->resize(1280, 820);
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Back to Studio")));
        snapshot(window, QStringLiteral("editpage-missing.png"));
    }
};

QTEST_MAIN(EditPage)
#include "editpage_test.moc"
