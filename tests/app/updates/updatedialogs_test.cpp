// The update task's dialogs and title in a real window of the program, answered from the task's
// own thread while the window goes on running; snapshots land in the build's snapshots/.
#include "../../support/quicktexts.h"
#include "../../support/windowrig.h"
#include "system/fonts.h"
#include "updates/updaterules.h"
#include "updates/windowupdatefront.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <future>

using namespace tellwave;

namespace {

// Searches the item tree depth-first, the item before its children in child order, and returns the
// first visible item whose class name starts with "TwButton" and whose text matches, or null when
// none does.
QQuickItem* buttonLabelled(QQuickItem* item, const QString& text)
{
    const QByteArray type = item->metaObject()->className();
    if (type.startsWith("TwButton") && item->property("text").toString() == text &&
        item->isVisible()) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = buttonLabelled(child, text)) {
            return found;
        }
    }
    return nullptr;
}

// The buttons' order sets the answer: pressing "Update now" gives 0 and "Later" gives 1, as
// theOfferAsksAndTellsTheButtonChosen checks.
UpdateDialogRequest offer()
{
    return {std::string(updates::texts::kDialogTitle),
            updates::offerMessage("1.1.0"),
            {std::string(updates::texts::kUpdateNow), std::string(updates::texts::kLater)}};
}

} // namespace

class UpdateDialogs : public QObject {
    Q_OBJECT

private:
    testing::WindowRig m_rig;
    QQuickWindow* m_window = nullptr;
    std::unique_ptr<WindowUpdateFront> m_front;
    // Program paths handed to the front's restart callback, in the order they arrive.
    QStringList m_restarts;

    static void snapshot(QQuickWindow* window, const QString& name)
    {
        // Waits 150 ms with the event loop running before grabbing; a failed save fails the test
        // from inside this helper.
        QTest::qWait(150);
        const QString folder = QStringLiteral(TELLWAVE_SNAPSHOTS);
        QDir().mkpath(folder);
        QVERIFY(window->grabWindow().save(folder + QLatin1Char('/') + name));
    }

    // Asks from a thread of its own, as the update task does, and waits here with the event
    // loop running until `press` is on screen.
    void askAndPress(const UpdateDialogRequest& request, const QString& press,
                     const QString& picture, std::optional<int>& chosen)
    {
        // The call blocks the worker thread until a button is pressed; this thread keeps the event
        // loop turning through the QTRY macros, which is what lets the window show the dialog and
        // handle the click.
        auto answer = std::async(std::launch::async, [&] { return m_front->ask(request); });
        QQuickItem* button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((button = buttonLabelled(m_window->contentItem(), press)), 10000);
        QVERIFY(testing::visibleTexts(m_window).contains(QString::fromStdString(request.message)));
        snapshot(m_window, picture);
        QMetaObject::invokeMethod(button, "clicked");
        // get() is reached only once the future is ready, so waiting for the answer never blocks
        // the window's thread.
        QTRY_VERIFY(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QTRY_VERIFY(!buttonLabelled(m_window->contentItem(), press));
        chosen = answer.get();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.dir.isValid());
        loadEmbeddedFonts();
        // Opening outside links is replaced by a no-op so no test step hands a link on to the
        // desktop.
        m_rig.options.openExternal = [](const QUrl&) {};
        m_rig.reset();
        m_window = m_rig.open(QStringLiteral("/app"));
        QVERIFY(m_window);
        // A fixed window size keeps every snapshot the same size.
        m_window->resize(1280, 820);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The front is built on the rig's window, context and engine, and every restart it is
        // asked for is only recorded.
        m_front = std::make_unique<WindowUpdateFront>(
            m_window, m_rig.context(m_window), m_rig.manager->engine(),
            [this](const QString& program) { m_restarts << program; });
    }

    void cleanupTestCase()
    {
        // The front goes first because it was built on the rig's window and engine, which clear()
        // takes down.
        m_front.reset();
        m_rig.clear();
    }

    void theOfferAsksAndTellsTheButtonChosen()
    {
        std::optional<int> chosen;
        askAndPress(offer(), QStringLiteral("Later"), QStringLiteral("update-offer.png"), chosen);
        QCOMPARE(chosen, std::optional<int>(1));
        askAndPress(offer(), QStringLiteral("Update now"), QStringLiteral("update-offer-now.png"),
                    chosen);
        QCOMPARE(chosen, std::optional<int>(0));
    }

    void theFailureHasOneButton()
    {
        // The single close button is labelled "OK" on screen, and pressing it answers 0.
        const UpdateDialogRequest failure{std::string(updates::texts::kDialogTitle),
                                          updates::failureMessage("https://tellwave.app"),
                                          {std::string(updates::texts::kClose)}};
        std::optional<int> chosen;
        askAndPress(failure, QStringLiteral("OK"), QStringLiteral("update-failed.png"), chosen);
        QCOMPARE(chosen, std::optional<int>(0));
    }

    void theTitleAndTheRestartReachTheWindowsThread()
    {
        // Both calls come from another thread and return before the window shows their effect; the
        // QTRY checks below let the event loop run until the title and the restart reach the
        // window's thread.
        std::async(std::launch::async, [this] {
            m_front->setMainWindowTitle("Tellwave · updating 42%");
            m_front->restart("/opt/tellwave/current/bin/tellwave");
        }).wait();
        QTRY_COMPARE(m_window->title(), QStringLiteral("Tellwave · updating 42%"));
        QTRY_COMPARE(m_restarts, QStringList{QStringLiteral("/opt/tellwave/current/bin/tellwave")});
        QVERIFY(m_front->hasMainWindow());
    }

    void closingTheProgramEndsAWaitingDialog()
    {
        auto answer = std::async(std::launch::async, [this] { return m_front->ask(offer()); });
        QTRY_VERIFY(buttonLabelled(m_window->contentItem(), QStringLiteral("Later")));
        // Closing while another thread waits in ask makes that ask return no answer instead of
        // leaving it blocked.
        m_front->close();
        QCOMPARE(answer.get(), std::nullopt);
        // Nothing more is asked once the program closes.
        QCOMPARE(m_front->ask(offer()), std::nullopt);
    }
};

// A full GUI application main is used because the test opens a real window.
QTEST_MAIN(UpdateDialogs)
#include "updatedialogs_test.moc"
