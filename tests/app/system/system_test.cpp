/*
 * Checks two system helpers in a process of their own: that asking to keep the screen awake still
 * reports back, once and later, when no session bus can be reached, and that a store bus folder
 * for a store under a very deep runtime folder is placed elsewhere, keeps a short socket path, and
 * is the same for the same store file.
 */
#include "store/localsocketstorebus.h"
#include "system/appfolders.h"
#include "system/screenawake.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class SystemServices : public QObject {
    Q_OBJECT

private slots:
    void keepScreenAwakeSettlesWithoutASessionBus()
    {
        // Must run before anything in this process touches the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tellwave-test-bus");
        // The callback must not run during the call but must run exactly once afterwards; calling
        // the release it hands over twice checks that a repeated release is allowed.
        int settled = 0;
        std::function<void()> release;
        tellwave::keepScreenAwake(this, [&](std::function<void()> r) {
            ++settled;
            release = std::move(r);
        });
        QCOMPARE(settled, 0);
        QTRY_COMPARE(settled, 1);
        QVERIFY(release);
        release();
        release();
    }

    void deepRuntimeFolderStillGivesAUsableBus()
    {
        QTemporaryDir dir;
        // A 70-character folder name makes the runtime folder long enough that a socket inside it
        // would pass the Unix socket path limit of 108 bytes on Linux that the check below uses.
        const QString deep = dir.filePath(QString(70, QLatin1Char('r')));
        QVERIFY(QDir().mkpath(deep));
        QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", deep.toLocal8Bit());
        const QString folder =
            tellwave::storeBusFolder(dir.filePath(QStringLiteral("store.sqlite3")));
        QVERIFY2(!folder.startsWith(deep), qPrintable(folder));

        tellwave::LocalSocketStoreBus bus(folder);
        QString error;
        QVERIFY2(bus.start(&error), qPrintable(error));
        QVERIFY(bus.socketPath().toLocal8Bit().size() < 108);
        // The same store file must map to the same folder on every call, and another store file to
        // a different one.
        QCOMPARE(tellwave::storeBusFolder(dir.filePath(QStringLiteral("store.sqlite3"))), folder);
        QVERIFY(tellwave::storeBusFolder(dir.filePath(QStringLiteral("other.sqlite3"))) != folder);
    }
};

QTEST_GUILESS_MAIN(SystemServices)
#include "system_test.moc"
