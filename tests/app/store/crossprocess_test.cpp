/*
 * Runs this process against a store peer process that opens the same SQLite file and bus folder,
 * and talks to it over a line protocol on its standard input and output. The test sends commands
 * such as "watch", "write" and "quit", and the peer replies "ready", "watching", "wrote" or
 * "changed" with the key and its JSON text. init builds the file, bus, hub and one window, then
 * starts the peer and waits for "ready". cleanup quits the peer and releases everything in reverse
 * order. The hub posts its tasks to the event loop, so QTRY_ checks are used to wait for changes
 * arriving here.
 */
#include "store/localsocketstorebus.h"
#include "store/localstore.h"
#include "store/sqlitekeyvaluefile.h"
#include "store/storehub.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using tellwave::LocalStore;

// This process and a store peer process sharing one store file and one bus folder, as two
// running copies of the program do.
class CrossProcessStore : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::shared_ptr<tellwave::LocalSocketStoreBus> m_bus;
    std::unique_ptr<tellwave::StoreHub> m_hub;
    std::shared_ptr<LocalStore> m_store;
    std::unique_ptr<QProcess> m_peer;

    QString storeFile() const { return m_dir.filePath(QStringLiteral("store.sqlite3")); }
    QString busFolder() const { return m_dir.filePath(QStringLiteral("bus")); }

    // Each command is one newline-ended line; the write is given up to one second to leave.
    void tell(const QByteArray& line)
    {
        m_peer->write(line + '\n');
        m_peer->waitForBytesWritten(1000);
    }

    // The next line from the peer, waiting up to two seconds.
    QByteArray hear()
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_peer->canReadLine() && timer.elapsed() < 2000) {
            m_peer->waitForReadyRead(50);
        }
        // After the two-second wait this returns whatever is buffered, possibly nothing, so a
        // comparison fails instead of hanging.
        return m_peer->readLine().trimmed();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        auto file = std::make_shared<tellwave::SqliteKeyValueFile>(storeFile().toStdString());
        m_bus = std::make_shared<tellwave::LocalSocketStoreBus>(busFolder());
        QVERIFY(m_bus->start());
        // Zero-delay single shots run each hub task on a later turn of this thread's event loop,
        // not inside the write that caused it.
        m_hub = std::make_unique<tellwave::StoreHub>(file, m_bus, [](std::function<void()> task) {
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
        });
        m_store = m_hub->openWindow();
        m_peer = std::make_unique<QProcess>();
        // The peer binary's path comes from the build as TELLWAVE_STORE_PEER; it is given the same
        // store file and bus folder.
        m_peer->start(QStringLiteral(TELLWAVE_STORE_PEER), {storeFile(), busFolder()});
        QVERIFY(m_peer->waitForStarted());
        // Waiting for "ready" keeps a test from writing before the peer is listening.
        QCOMPARE(hear(), QByteArray("ready"));
    }

    void cleanup()
    {
        // The peer is told to quit and given two seconds, before the local store, hub and bus are
        // released in reverse order of creation.
        tell("quit");
        m_peer->waitForFinished(2000);
        m_peer.reset();
        m_store.reset();
        m_hub.reset();
        m_bus.reset();
    }

    void writeHereNotifiesAWatcherThere()
    {
        tell("watch tellwave.lastMode");
        QCOMPARE(hear(), QByteArray("watching tellwave.lastMode"));
        m_store->writeStored("tellwave.lastMode", "prompter", nullptr);
        // The string value arrives as its JSON text, quotes included.
        QCOMPARE(hear(), QByteArray(R"(changed tellwave.lastMode "prompter")"));
    }

    void writeThereReachesWatchersHereAndUnwatchedKeysAreReread()
    {
        int calls = 0;
        LocalStore::Json seen;
        auto subscription = m_store->subscribeStored("tellwave.dev", [&] {
            ++calls;
            seen = m_store->readStored("tellwave.dev", nullptr);
        });
        // Reading with fallback 0 caches the counter in this window without watching it.
        QVERIFY(m_store->readStored("tellwave.counter", 0) == LocalStore::Json(0));

        tell(R"(write tellwave.dev {"panel":true})");
        QCOMPARE(hear(), QByteArray("wrote tellwave.dev"));
        tell("write tellwave.counter 5");
        QCOMPARE(hear(), QByteArray("wrote tellwave.counter"));

        // The change crosses the bus and the event loop, so the count is polled while events are
        // processed.
        QTRY_COMPARE(calls, 1);
        QVERIFY(seen == LocalStore::Json({{"panel", true}}));
        // An unwatched key is dropped from the cache instead of updated, so the next read goes to
        // the file and finds 5.
        QTRY_VERIFY(!m_store->isCached("tellwave.counter"));
        QVERIFY(m_store->readStored("tellwave.counter", 0) == LocalStore::Json(5));
        // Calling the returned function ends the subscription.
        subscription();
    }

    void ownWritesNeverComeBack()
    {
        int calls = 0;
        auto subscription = m_store->subscribeStored("k", [&] { ++calls; });
        tell("watch k");
        QCOMPARE(hear(), QByteArray("watching k"));
        m_store->writeStored("k", 1, 0);
        QCOMPARE(hear(), QByteArray("changed k 1"));
        // The 100 ms wait leaves time for any echo of the write to come back over the bus; the
        // count must stay at the one call made at write time.
        QTest::qWait(100);
        QCOMPARE(calls, 1);
        subscription();
    }

    void socketOfADeadProcessIsSkippedAndRemoved()
    {
        // An empty file in the bus folder named like a peer's socket. The write must still reach
        // the real peer, and the stale file must be gone afterwards.
        const QString dead = busFolder() + QStringLiteral("/999999-dead.sock");
        QFile stale(dead);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        tell("watch k");
        QCOMPARE(hear(), QByteArray("watching k"));
        m_store->writeStored("k", "after", nullptr);
        QCOMPARE(hear(), QByteArray(R"(changed k "after")"));
        QVERIFY(!QFile::exists(dead));
    }

    void secondWindowHereAndAnotherProcessBothHear()
    {
        // A second window from the same hub; it and the peer must both learn of a write made in
        // the first window.
        std::shared_ptr<LocalStore> other = m_hub->openWindow();
        int otherCalls = 0;
        auto subscription = other->subscribeStored("k", [&] { ++otherCalls; });
        tell("watch k");
        QCOMPARE(hear(), QByteArray("watching k"));
        m_store->writeStored("k", 2, 0);
        QCOMPARE(hear(), QByteArray("changed k 2"));
        QTRY_COMPARE(otherCalls, 1);
        QVERIFY(other->readStored("k", 0) == LocalStore::Json(2));
        subscription();
    }
};

QTEST_GUILESS_MAIN(CrossProcessStore)
#include "crossprocess_test.moc"
