// A `tellwave://` link opened while the program runs: the second start hands its address to the
// running program through the door and ends, and the running program opens it.
#include "../support/recordingservice.h"
#include "programdoor.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>

using tellwave::ProgramDoor;

// The first holder of a socket path keeps it, a later start hands that holder an address, and a
// path left by a program that died can be opened again.
class Handover : public QObject {
    Q_OBJECT

private:
    // Holds every door path and, in the last test, the runtime folder of both processes.
    // QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_dir;

    QString doorPath(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void oneProgramHoldsTheDoorAndTakesAddresses()
    {
        const QString path = doorPath(QStringLiteral("door"));
        ProgramDoor door(path);
        QVERIFY(door.open());
        // A second holder of the same path is refused while the first stays open.
        ProgramDoor second(path);
        QVERIFY(!second.open());

        QSignalSpy received(&door, &ProgramDoor::addressReceived);
        // The second start blocks on its side, so it runs on a thread of its own here.
        auto handed = std::async(std::launch::async, [path] {
            return ProgramDoor::handOver(path, QStringLiteral("/handoff?code=c0de"));
        });
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received[0][0].toString(), QStringLiteral("/handoff?code=c0de"));
        // Also polled with the event loop running, so the door can finish the exchange before the
        // future is read.
        QTRY_VERIFY(handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(handed.get());
    }

    void aDoorNobodyHoldsIsTakenOver()
    {
        const QString path = doorPath(QStringLiteral("left-behind"));
        // Nothing exists at the path yet, so handing over fails.
        QVERIFY(!ProgramDoor::handOver(path, QStringLiteral("/app"), 200));
        // What a program that died leaves: the socket's file without a listener.
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        // A plain file with no listener also fails the hand-over, and the lines below show the
        // door can still be opened at that path.
        QVERIFY(!ProgramDoor::handOver(path, QStringLiteral("/app"), 200));
        ProgramDoor door(path);
        QVERIFY(door.open());
    }

    // The programs themselves: the running one claims the code the link carried.
    void aSecondStartWithALinkHandsItToTheRunningProgram()
    {
        tellwave::testing::RecordingService service;
        // The claim is answered with a 400 error, and the test only needs the request to arrive
        // with the code.
        service.answer(QStringLiteral("/api/handoff/claim"),
                       {400, R"({"message":"That link has run out"})", {}, false});
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Data goes to a scratch folder and both processes share one runtime folder, so they meet
        // at the same door without touching the user's own files.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("d")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        environment.insert(QStringLiteral("TELLWAVE_API_ORIGIN"), service.origin());

        QProcess running;
        running.setProcessEnvironment(environment);
        running.start(QStringLiteral(TELLWAVE_PROGRAM),
                      {QStringLiteral("--route"), QStringLiteral("/app"),
                       QStringLiteral("--report-first-frame")});
        QVERIFY(running.waitForStarted());
        QByteArray output;
        // Standard output is gathered until the program reports its first frame, for at most 20
        // seconds, so the door is open before the second start.
        QTRY_VERIFY2_WITH_TIMEOUT(
            (output += running.readAllStandardOutput()).contains("first-frame"),
            running.readAllStandardError().constData(), 20000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(TELLWAVE_PROGRAM),
                     {QStringLiteral("tellwave://handoff?code=c0de")});
        // The second start must end by itself with exit code 0 once it has handed over.
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);

        // Exactly one claim reaches the service, and it carries the code from the link.
        QTRY_COMPARE_WITH_TIMEOUT(service.requestsTo(QStringLiteral("/api/handoff/claim")).size(),
                                  1, 10000);
        QVERIFY(service.requestsTo(QStringLiteral("/api/handoff/claim"))[0].json()["code"] ==
                "c0de");
        running.terminate();
        QVERIFY(running.waitForFinished(10000));
    }
};

QTEST_MAIN(Handover)
#include "handover_test.moc"
