#include "../../support/mediaprobe.h"
#include "../../support/quicktexts.h"
#include "../../support/windowrig.h"
#include "prompter/prompterplaymodel.h"
#include "prompter/sampleseeding.h"
#include "studio/recordercontroller.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdlib>
#include <functional>

namespace tellwave {
namespace {

QStringList texts(QQuickWindow* window)
{
    return testing::visibleTexts(window);
}

bool anyStartsWith(const QStringList& list, const QString& start)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const QString& text) { return text.startsWith(start); });
}

QQuickItem* findNamed(QQuickWindow* window, const QString& name)
{
    return testing::findVisibleItem(window, "objectName", name);
}

/// The prompter screen's model, wherever the screen's item sits in the window.
PrompterPlayModel* playModel(QQuickWindow* window)
{
    std::function<PrompterPlayModel*(QQuickItem*)> visit =
        [&](QQuickItem* at) -> PrompterPlayModel* {
        if (auto* model =
                at->findChild<PrompterPlayModel*>(QString(), Qt::FindDirectChildrenOnly)) {
            return model;
        }
        for (QQuickItem* child : at->childItems()) {
            if (PrompterPlayModel* found = visit(child)) {
                return found;
            }
        }
        return nullptr;
    };
    return visit(window->contentItem());
}

void click(QQuickWindow* window, QQuickItem* item)
{
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

} // namespace

// The recorder's controls in the prompter screen of a real window (offscreen platform), with a
// stand-in camera and a sound file as the microphone; snapshots land in the build folder's
// snapshots/ to be looked at.
class RecorderControls : public QObject {
    Q_OBJECT

private:
    testing::WindowRig m_rig;

    static void snapshot(QQuickWindow* window, const QString& name)
    {
        const QString folder = QStringLiteral(TELLWAVE_SNAPSHOTS);
        QDir().mkpath(folder);
        QVERIFY(window->grabWindow().save(folder + QLatin1Char('/') + name));
    }

private slots:
    void initTestCase()
    {
        if (!testing::haveFfmpegTools()) {
            QSKIP("ffmpeg is needed for the stand-in microphone");
        }
        const QString wav = m_rig.dir.filePath(QStringLiteral("reading.wav"));
        QCOMPARE(testing::runShell("ffmpeg -nostdin -v error -f lavfi -i "
                                   "'sine=frequency=330:sample_rate=48000:duration=20' " +
                                   testing::quoted(wav.toStdString()))
                     .status,
                 0);
        qputenv("TELLWAVE_CAMERA", "lavfi:testsrc2=size=640x360:rate=30");
        qputenv("TELLWAVE_MICROPHONE", ("wav:" + wav).toUtf8());
    }

    // Record arms the camera and shows its preview; going live films, ending saves and offers
    // the take to the studio.
    void filmsATakeAndOffersItToTheStudio()
    {
        m_rig.reset();
        QQuickWindow* window = m_rig.open(QStringLiteral("/prompter"));
        QVERIFY(window);
        window->resize(1280, 820);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        WindowContext* ctx = m_rig.context(window);
        seedPrompterSample(ctx->store(), 0);
        ctx->navigate(QStringLiteral("/prompter/play/tablet-sample"));
        QTRY_VERIFY(findNamed(window, QStringLiteral("recordButton")));
        PrompterPlayModel* play = playModel(window);
        QVERIFY(play);
        play->pressAuto();
        QVERIFY(!findNamed(window, QStringLiteral("cameraBadge")));

        click(window, findNamed(window, QStringLiteral("recordButton")));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("CAMERA")));
        QTest::qWait(400); // the preview's first pictures
        snapshot(window, QStringLiteral("prompter-record-armed.png"));

        play->start();
        play->tapDisplay(); // live at once
        QTRY_VERIFY(anyStartsWith(texts(window), QStringLiteral("REC 00:0")));
        play->pause();
        QTest::qWait(300);
        snapshot(window, QStringLiteral("prompter-recording-paused.png"));
        play->resume();
        QTest::qWait(1000);
        play->end();
        QTRY_VERIFY_WITH_TIMEOUT(
            anyStartsWith(texts(window), QStringLiteral("<b>Take saved</b> · 00:0")), 20000);
        QVERIFY(texts(window).contains(QStringLiteral("Edit in Studio")));
        snapshot(window, QStringLiteral("prompter-take-saved.png"));

        const RecorderController& recorder = windowRecorder(*ctx);
        QVERIFY(recorder.saved());
        const QString id = QString::fromStdString(recorder.saved()->id);
        QQuickItem* link =
            testing::findVisibleItem(window, "text", QStringLiteral("Edit in Studio"));
        QTest::qWait(100); // the toast settles its width
        click(window, link);
        // "/studio/new/<take>" makes an edit of the take and opens it.
        QTRY_VERIFY_WITH_TIMEOUT(ctx->path().startsWith(QStringLiteral("/studio/")) &&
                                     !ctx->path().startsWith(QStringLiteral("/studio/new/")) &&
                                     !ctx->path().endsWith(id),
                                 10000);
    }

    // The screen sheet's words, the chooser after it, and cancelling the chooser.
    void theScreenSheetAndItsChooser()
    {
        qputenv("TELLWAVE_SCREEN", "x11::0");
        m_rig.reset();
        QQuickWindow* window = m_rig.open(QStringLiteral("/prompter"));
        QVERIFY(window);
        window->resize(900, 600);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        WindowContext* ctx = m_rig.context(window);
        seedPrompterSample(ctx->store(), 0);
        ctx->navigate(QStringLiteral("/prompter/play/tablet-sample"));
        QTRY_VERIFY(findNamed(window, QStringLiteral("screenButton")));
        click(window, findNamed(window, QStringLiteral("screenButton")));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Record your screen")));
        QVERIFY(
            texts(window).contains(QStringLiteral("<b>Two screens.</b> Share the screen you’re "
                                                  "showing, and keep Tellwave on the other one.")));
        snapshot(window, QStringLiteral("prompter-screen-sheet-900.png"));
        click(window, findNamed(window, QStringLiteral("chooseToShare")));
        QTRY_VERIFY(texts(window).contains(QStringLiteral("Choose what to share")));
        QVERIFY(texts(window).contains(QStringLiteral("Entire screen")));
        snapshot(window, QStringLiteral("prompter-screen-chooser-900.png"));

        // Cancelling the chooser is the user's choice: nothing is shown and nothing is armed.
        const RecorderController& recorder = windowRecorder(*ctx);
        click(window, findNamed(window, QStringLiteral("cancelShare")));
        QTRY_VERIFY(!texts(window).contains(QStringLiteral("Choose what to share")));
        QVERIFY(!recorder.screen());
        QCOMPARE(recorder.error(), QString());
        qunsetenv("TELLWAVE_SCREEN");
    }
};

} // namespace tellwave

QTEST_MAIN(tellwave::RecorderControls)
#include "recordercontrols_test.moc"
