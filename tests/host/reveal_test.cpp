// `tellwave --host-command` run as a program, revealing packs over a private session bus on which
// this test plays the file manager and the desktop portal.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

// Answers ShowItems on the FileManager1 interface, recording every URI it is asked to show.
// Inheriting QDBusContext is what lets the slot send an error reply; a non-empty failure makes it
// answer that text, which the program is expected to print.
class FileManagerStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    QString failure;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) // NOLINT: the bus's name
    {
        Q_UNUSED(startupId);
        shown << uris;
        if (!failure.isEmpty()) {
            sendErrorReply(QDBusError::Failed, failure);
        }
    }
};

// Answers OpenDirectory on the portal's OpenURI interface. The descriptor the program passes has
// been received into this process, so /proc/self/fd resolves it to the path it was opened on. The
// returned request path is a fixed value.
class PortalStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

public:
    QStringList opened;

public slots:
    QDBusObjectPath OpenDirectory(const QString& parentWindow, // NOLINT: the bus's name
                                  const QDBusUnixFileDescriptor& fd, const QVariantMap& options)
    {
        Q_UNUSED(parentWindow);
        Q_UNUSED(options);
        opened << QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd.fileDescriptor()))
                      .symLinkTarget();
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1/t"));
    }
};

// Outcome of one program run, with both output streams trimmed.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class Reveal : public QObject {
    Q_OBJECT

private:
    // Temporary home of the program runs, also holding the bus configuration.
    QTemporaryDir m_home;
    // The dbus-daemon process, alive for the whole test case.
    QProcess m_bus;
    // Address printed by the daemon, handed to each program run.
    QString m_address;
    FileManagerStandIn m_fileManager;
    PortalStandIn m_portal;

    // Looks up, by name, the connection made in initTestCase.
    QDBusConnection standIns() const { return QDBusConnection(QStringLiteral("stand-ins")); }
    QString packs() const { return m_home.filePath(QStringLiteral("Documents/Tellwave")); }

    // The program runs while this test's event loop keeps answering on the stand-ins' behalf.
    Run run(const QString& name, const QString& arguments, const QByteArray& input = {})
    {
        QProcess program;
        // HOME decides where Documents/Tellwave is, and the session bus address points every D-Bus
        // call at the private bus. DISPLAY is removed so the command runs without one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath("config"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        environment.remove(QStringLiteral("DISPLAY"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TELLWAVE_PROGRAM),
                      {QStringLiteral("--host-command"), name, arguments});
        // Input is written only when given. The write channel is closed in every case, so a
        // program reading standard input sees its end.
        if (!input.isEmpty()) {
            program.waitForStarted();
            program.write(input);
        }
        program.closeWriteChannel();
        if (!QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 30000)) {
            program.kill();
            program.waitForFinished();
        }
        return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(program.readAllStandardError()).trimmed()};
    }

    void offer(const QString& service, QObject* object, const QString& path)
    {
        QVERIFY(standIns().registerObject(path, object, QDBusConnection::ExportAllSlots));
        QVERIFY(standIns().registerService(service));
    }
    void withdraw(const QString& service, const QString& path)
    {
        standIns().unregisterObject(path);
        QVERIFY(standIns().unregisterService(service));
    }

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            QSKIP("dbus-daemon is not installed (Debian's dbus-daemon): no private session bus");
        }
        QVERIFY(m_home.isValid());
        // A bus of the test's own, without the machine's activatable services, so that a file
        // manager or portal installed here cannot answer in place of the stand-ins.
        const QString config = m_home.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:tmpdir=/tmp</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\"/>\n"
            "    <allow receive_sender=\"*\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n");
        file.close();
        // --nofork keeps the daemon a child of QProcess, and --print-address writes the bus
        // address as the first line of output, which is read just below.
        m_bus.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                             QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
        QVERIFY(m_bus.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
        QVERIFY(
            QDBusConnection::connectToBus(m_address, QStringLiteral("stand-ins")).isConnected());
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-ins"));
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    void savesThroughTheCommandLine()
    {
        // A folder name with a space and a nested file; 104 and 105 are the bytes of "hi".
        const Run saved = run(QStringLiteral("save_pack"),
                              QStringLiteral(R"({"folder": "Launch day", "files": [)"
                                             R"({"path": "scenes/a.txt", "bytes": [104, 105]}]})"));
        QCOMPARE(saved.exitCode, 0);
        QCOMPARE(saved.out, QStringLiteral("\"%1/Launch day\"").arg(packs()));
        QFile written(packs() + QStringLiteral("/Launch day/scenes/a.txt"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("hi"));

        // Large packs come on standard input.
        const Run fromInput = run(QStringLiteral("save_pack"), QStringLiteral("-"),
                                  R"({"folder": "Big", "files": [{"path": "b", "bytes": [1]}]})");
        QCOMPARE(fromInput.exitCode, 0);
        QVERIFY(QFileInfo::exists(packs() + QStringLiteral("/Big/b")));

        const Run refused =
            run(QStringLiteral("save_pack"), QStringLiteral(R"({"folder": "a/b", "files": []})"));
        // A refusal exits with 1, prints nothing on standard output and only the message on
        // standard error.
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.out, QString());
        QCOMPARE(refused.err, QStringLiteral("The pack’s folder name isn’t valid."));
    }

    void theFileManagerShowsThePack()
    {
        // Only the file manager is offered here, so the reveal has to go through ShowItems.
        offer(kFileManager, &m_fileManager, QStringLiteral("/org/freedesktop/FileManager1"));
        const QString pack = packs() + QStringLiteral("/Launch day");
        const Run shown = run(QStringLiteral("reveal_pack"),
                              QString::fromUtf8(QJsonDocument::fromVariant(
                                                    QVariantMap{{QStringLiteral("path"), pack}})
                                                    .toJson(QJsonDocument::Compact)));
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(shown.out, QStringLiteral("null"));
        // The path travels as a fully encoded file URL, so the space in Launch day becomes %20.
        QCOMPARE(m_fileManager.shown,
                 QStringList{QUrl::fromLocalFile(pack).toString(QUrl::FullyEncoded)});
        QVERIFY(m_fileManager.shown.front().contains(QStringLiteral("Launch%20day")));

        m_fileManager.failure = QStringLiteral("The file manager is busy");
        const Run failed =
            run(QStringLiteral("reveal_pack"), QStringLiteral(R"({"path": "%1"})").arg(pack));
        QCOMPARE(failed.exitCode, 1);
        QCOMPARE(failed.err, QStringLiteral("The file manager is busy"));

        m_fileManager.shown.clear();
        // The home folder is not a pack, so the program refuses without the file manager being
        // asked to show anything.
        const Run outside = run(QStringLiteral("reveal_pack"),
                                QStringLiteral(R"({"path": "%1"})").arg(QDir::homePath()));
        QCOMPARE(outside.err, QStringLiteral("That folder isn’t one of your packs."));
        QVERIFY(m_fileManager.shown.isEmpty());
        withdraw(kFileManager, QStringLiteral("/org/freedesktop/FileManager1"));
    }

    void thePortalStandsInWithoutAFileManager()
    {
        // With no file manager on the bus, the reveal goes to the portal, and the descriptor it
        // sends resolves to the same path as the item.
        offer(kPortal, &m_portal, QStringLiteral("/org/freedesktop/portal/desktop"));
        const QString item = packs() + QStringLiteral("/Launch day/scenes/a.txt");
        const Run shown =
            run(QStringLiteral("reveal_pack"), QStringLiteral(R"({"path": "%1"})").arg(item));
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(m_portal.opened, QStringList{item});
        withdraw(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"));

        // Neither: the bus's own words.
        const Run nobody =
            run(QStringLiteral("reveal_pack"), QStringLiteral(R"({"path": "%1"})").arg(item));
        // With neither service on the bus, the error text from the bus names the portal service.
        QCOMPARE(nobody.exitCode, 1);
        QVERIFY2(nobody.err.contains(kPortal), qPrintable(nobody.err));
    }
};

// QTEST_GUILESS_MAIN gives a core application with an event loop, which is all the bus needs.
QTEST_GUILESS_MAIN(Reveal)
#include "reveal_test.moc"
