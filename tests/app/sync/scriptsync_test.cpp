// The window's script sync against a real tellwave-server on 127.0.0.1, with a clock the test
// drives: debounced pushes, batches, the start-over for another account, the merge of pulled
// changes, edits made during a push, refused changes, and what the status says when the network
// or the service is away.
#include "scripts/scriptsmodule.h"
#include "shell/nullshellservices.h"
#include "shell/windowcontext.h"
#include "support/apiclient.h"
#include "support/testserver.h"
#include "sync/outbox.h"
#include "sync/syncmodule.h"
#include "syncdevice.h"

#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>

using namespace tellwave;
using server::test::ApiClient;
using server::test::TestServer;
using testing::SyncDevice;
using Json = nlohmann::json;

namespace {

// Port 0 lets the system pick a free port; the probe closes when it goes out of scope, so nothing
// is expected to be listening there afterwards.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

/// Whether a peer said what was expected; what it said otherwise goes to the test's log.
bool says(const std::string& got, const std::string& expected)
{
    // A mismatch is logged through qWarning, so a failing QVERIFY shows what the peer really
    // printed.
    if (got != expected) {
        qWarning("expected \"%s\", got \"%s\"", expected.c_str(), got.c_str());
    }
    return got == expected;
}

/// A door to the service on a port of its own that the test can close and open again, so the
/// service seems to go away and come back at the same address (its own port could not be bound
/// again at once).
class Door final : public QObject {
public:
    // Traffic is relayed to m_servicePort, where the service really listens.
    explicit Door(quint16 servicePort)
        : m_servicePort(servicePort)
    {
        QObject::connect(&m_listener, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    // Port 0 picks any free port. Passing a port used before reopens the door at the same address.
    // The result is false if the port cannot be bound.
    bool open(quint16 port = 0) { return m_listener.listen(QHostAddress::LocalHost, port); }
    // Aborting every relayed socket drops connections already in flight as well as refusing new
    // ones, so the service looks gone.
    void close()
    {
        m_listener.close();
        for (const auto& socket : m_sockets) {
            if (socket) {
                socket->abort();
            }
        }
        m_sockets.clear();
    }
    [[nodiscard]] quint16 port() const { return m_listener.serverPort(); }

private:
    void accept()
    {
        // Each accepted client gets its own outgoing socket to the service. That socket is
        // parented to the client socket, so both are deleted together when the client disconnects.
        // Bytes are copied in both directions, and the service hanging up closes the client side.
        while (QTcpSocket* inner = m_listener.nextPendingConnection()) {
            auto* outer = new QTcpSocket(inner);
            outer->connectToHost(QHostAddress::LocalHost, m_servicePort);
            QObject::connect(inner, &QTcpSocket::readyRead, outer,
                             [inner, outer] { outer->write(inner->readAll()); });
            QObject::connect(outer, &QTcpSocket::readyRead, inner,
                             [inner, outer] { inner->write(outer->readAll()); });
            QObject::connect(outer, &QTcpSocket::disconnected, inner,
                             [inner] { inner->disconnectFromHost(); });
            QObject::connect(inner, &QTcpSocket::disconnected, inner, &QObject::deleteLater);
            m_sockets.push_back(inner);
            m_sockets.push_back(outer);
        }
    }

    QTcpServer m_listener;
    quint16 m_servicePort;
    // QPointer becomes null once a socket is deleted, so close skips sockets that have already
    // gone.
    std::vector<QPointer<QTcpSocket>> m_sockets;
};

/// A sync_peer process: a device with its own store file, talked to line by line.
class Peer {
public:
    // The sync peer program gets the store file and the service origin as its two arguments.
    Peer(const QString& storeFile, const QString& origin)
    {
        m_process.start(QStringLiteral(TELLWAVE_SYNC_PEER), {storeFile, origin});
    }
    // The peer is asked to quit first and killed only if it has not ended within 5 s.
    ~Peer()
    {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void send(const std::string& line) { m_process.write((line + "\n").c_str()); }
    /// The next line beginning with `prefix` (earlier lines are dropped), or "" after `ms`.
    std::string await(const std::string& prefix, int ms = 15000)
    {
        // qWaitFor keeps processing events while it polls. Output is collected in m_pending and
        // split at newlines. Lines without the prefix are dropped, and whatever follows the
        // matching line stays in m_pending for the next call. On timeout found stays "".
        std::string found;
        (void)QTest::qWaitFor(
            [&] {
                m_pending += m_process.readAllStandardOutput().toStdString();
                for (std::size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
                    std::string line = m_pending.substr(0, end);
                    m_pending.erase(0, end + 1);
                    if (line.rfind(prefix, 0) == 0) {
                        found = std::move(line);
                        return true;
                    }
                }
                return false;
            },
            ms);
        return found;
    }
    /// The script's body as this device holds it ("" when it has none).
    std::string body(const std::string& id)
    {
        send("read " + id);
        const std::string line = await("script " + id + " ");
        // The prefix "script " + id + " " is 8 + id.size() characters; for id "intro" that is 13,
        // and the rest of the line is JSON. Parsing without exceptions gives a non-object on bad
        // input, so the result is "".
        const Json script = Json::parse(line.substr(8 + id.size()), nullptr, false);
        return script.is_object() ? script.value("body", "") : "";
    }
    /// Runs now and answers the status text after the run.
    std::string run()
    {
        send("run");
        // The 7 characters of "synced " are stripped, leaving only the status text.
        return await("synced ").substr(7);
    }

private:
    QProcess m_process;
    std::string m_pending;
};

} // namespace

class ScriptSyncService : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;

    // The origin points straight at the test server's port. The two-process test uses a Door's
    // port instead.
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()); }

    // A new account's sign-in, as the sign-in form would store it.
    StoredSignIn account(const std::string& email) const
    {
        // Signs up a new account over the API. The token comes from the set-auth-token header, and
        // the sign-in is built as the app would store it.
        const ApiClient api(m_server->port());
        const auto reply =
            api.post("/api/auth/sign-up/email",
                     {{"email", email}, {"password", "correct horse"}, {"name", ""}});
        const auto header = reply.headers.find("set-auth-token");
        const auto signIn =
            signInFromAnswer(reply.json, header == reply.headers.end() ? "" : header->second);
        // qFatal stops the whole test binary, because no test can go on without an account.
        if (!signIn) {
            qFatal("sign-up failed: %s", reply.body.c_str());
        }
        return *signIn;
    }

    // The scripts the account holds, as another device would pull them from the beginning.
    Json accountScripts(const StoredSignIn& signIn) const
    {
        // Pulling since 0 returns every script the account holds, deleted ones included.
        return ApiClient(m_server->port()).get("/api/sync/pull?since=0", signIn.token).json;
    }

private slots:
    // A new server for each test keeps accounts and scripts from leaking between tests.
    void init() { m_server = std::make_unique<TestServer>(); }
    void cleanup() { m_server.reset(); }

    void aWindowsLibraryQueuesThroughTheWindowsSync()
    {
        testing::MemoryStores stores;
        WindowContext::Setup setup;
        setup.store = stores.hub->openWindow();
        setup.services = std::make_unique<NullShellServices>();
        WindowContext window(std::move(setup));
        SyncModule().setupWindow(window);
        window.shellHooks().startSyncLoop(); // signed out: the first run does nothing
        QVERIFY(!windowSync(window).running());
        const Script script = windowLibrary(window)->createScript({.title = "Queued"});
        // Creating one script in a signed-out window still queues exactly one change.
        QVERIFY((windowAccount(window).waitingChanges()) == (1U));
        QVERIFY((syncStatusText(windowAccount(window).syncStatus(), 1, 0)) ==
                (std::string("Waiting to sync")));
        // The queued change sits in the window's shared store under the cloud outbox key.
        QVERIFY(sync::outboxEntry(window.sharedStore()->readStored(accountkeys::kCloudOutbox),
                                  script.id));
    }

    void aBurstOfEditsGivesOnePushAfterTheLast()
    {
        SyncDevice device(origin());
        device.account->storeSignIn(account("ada@example.com"));
        Script script = device.library->createScript({.title = "Draft"});
        for (int i = 0; i < 2; ++i) {
            // The saves come at 400 ms and 800 ms after creation. No push happens at 2299 ms, but
            // one starts at 2300 ms: 1500 ms after the last save, not the first.
            device.clock.advance(400);
            script.body += "more ";
            script = device.library->saveScript(script);
        }
        device.clock.advance(1499);
        QVERIFY((device.network.count("/api/sync/push")) == (0U));
        QVERIFY((device.statusText()) == (std::string("Waiting to sync")));
        device.clock.advance(1);
        QVERIFY(device.sync->running());
        QVERIFY(device.settle());
        QVERIFY((device.network.count("/api/sync/push")) == (1U));
        QVERIFY((device.network.sent.front().body["deviceName"]) == (Json("Test desk")));
        // The single push carries the latest body, so the burst was folded into one change.
        QVERIFY((device.network.sent.front().body["changes"][0]["body"]) == (Json("more more ")));
        // The accepted push gives the script version 1 and empties the outbox.
        QVERIFY((device.script(script.id)->version) == (std::optional<std::int64_t>(1)));
        QVERIFY((device.outbox()) == (Json::object()));
        QVERIFY((device.statusText()) == (std::string("Synced · just now")));
        // 125000 ms is 2 min 5 s, shown rounded down as "2m ago".
        device.clock.advance(125000);
        QVERIFY((device.statusText()) == (std::string("Synced · 2m ago")));
    }

    void deletionsQueueOnlyWhatTheAccountHas()
    {
        SyncDevice device(origin());
        const StoredSignIn signIn = account("bo@example.com");
        device.account->storeSignIn(signIn);
        const Script synced = device.library->createScript({.title = "Synced"});
        QVERIFY(device.runAndWait());
        // A script that never reached the account leaves nothing in the outbox when it is deleted.
        const Script local = device.library->createScript({.title = "Never synced"});
        device.library->deleteScript(local.id);
        QVERIFY((device.outbox()) == (Json::object()));
        device.library->deleteScript(synced.id);
        // The synced script's deletion is queued as {true, 1}; the 1 matches the version the
        // earlier run gave it.
        QVERIFY((sync::outboxEntry(device.outbox(), synced.id)) ==
                (std::optional<sync::OutboxEntry>({true, 1})));
        QVERIFY(device.runAndWait());
        const Json pulled = accountScripts(signIn);
        QVERIFY((pulled["scripts"].size()) == (1U));
        // The account keeps the deleted script as a row marked with deletedAt rather than dropping
        // it.
        QVERIFY(pulled["scripts"][0].contains("deletedAt"));
        QVERIFY((device.outbox()) == (Json::object()));
    }

    void aDifferentUserStartsTheDeviceOver()
    {
        SyncDevice device(origin());
        device.account->storeSignIn(account("cy@example.com"));
        const Script kept = device.library->createScript({.title = "Kept"});
        const Script dropped = device.library->createScript({.title = "Dropped"});
        QVERIFY(device.runAndWait());
        device.library->deleteScript(dropped.id);

        // The other account already holds a script of its own.
        const StoredSignIn other = account("di@example.com");
        SyncDevice elsewhere(origin());
        elsewhere.account->storeSignIn(other);
        const Script theirs =
            elsewhere.library->createScript({.title = "Theirs", .folder = "Shop"});
        QVERIFY(elsewhere.runAndWait());

        // Storing another account's sign-in on the same device sets up the start-over this test
        // checks.
        device.account->storeSignIn(other);
        // Clearing the log makes index 0 this run's push and index 1 its pull.
        device.network.sent.clear();
        QVERIFY(device.runAndWait());
        const Json pushed = device.network.sent.at(0).body["changes"];
        // Only the kept script is pushed, and with base version 0, as a new script for the new
        // account. The earlier account's queued deletion is not carried over.
        QVERIFY((pushed.size()) == (1U));
        QVERIFY((pushed[0]["id"]) == (Json(kept.id)));
        QVERIFY((pushed[0]["baseVersion"]) == (Json(0)));
        // After the push the device pulls the new account from the beginning, which brings in
        // "Theirs" and its folder.
        QVERIFY((device.network.sent.at(1).path) == (std::string("/api/sync/pull?since=0")));
        QVERIFY((device.script(kept.id)->version) == (std::optional<std::int64_t>(1)));
        QVERIFY((device.script(theirs.id)->title) == (std::string("Theirs")));
        QVERIFY((device.library->listFolders()) == (std::vector<std::string>{"Shop"}));
        QVERIFY((device.outbox()) == (Json::object()));
        // The cloud meta now names the new account's user.
        QVERIFY((sync::readMeta(device.store->readStored(accountkeys::kCloudMeta))->userId) ==
                (other.user.id));
        // The prompter's own list gets the account's scripts too.
        const Json prompterList = device.store->readStored(scriptskeys::kPrompterScripts);
        QVERIFY(std::any_of(prompterList.begin(), prompterList.end(),
                            [&](const Json& e) { return e.value("id", "") == theirs.id; }));
    }

    void aPulledDeletionRemovesOnlyScriptsWithNothingQueued()
    {
        const StoredSignIn signIn = account("ed@example.com");
        SyncDevice desk(origin());
        SyncDevice laptop(origin());
        desk.account->storeSignIn(signIn);
        laptop.account->storeSignIn(signIn);
        const Script a = desk.library->createScript({.title = "A"});
        const Script b = desk.library->createScript({.title = "B"});
        QVERIFY(desk.runAndWait());
        QVERIFY(laptop.runAndWait());
        QVERIFY(laptop.script(b.id));

        desk.library->deleteScript(a.id);
        desk.library->deleteScript(b.id);
        QVERIFY(desk.runAndWait());

        // The laptop's user types in B while its push is out: B stays queued, so the account's
        // deletion leaves it alone; A goes.
        Script typed = *laptop.script(b.id);
        typed.body = "still writing";
        laptop.library->saveScript(typed);
        laptop.sync->runNow();
        laptop.clock.advance(1);
        typed.body = "still writing this";
        laptop.library->saveScript(typed);
        QVERIFY(laptop.settle());
        // The desk's pulled deletions remove A but not B, since B still has a queued change.
        QVERIFY(!laptop.script(a.id));
        QVERIFY((laptop.script(b.id)->body) == (std::string("still writing this")));
        QVERIFY(sync::outboxEntry(laptop.outbox(), b.id));
    }

    void fourHundredFiftyChangesGoOutInThreeBatchesInOneRun()
    {
        SyncDevice device(origin());
        const StoredSignIn signIn = account("fay@example.com");
        device.account->storeSignIn(signIn);
        // 450 new scripts are more than one batch holds. They go out in batches of at most 200:
        // 200, 200, then 50.
        for (int i = 0; i < 450; ++i) {
            device.library->createScript({.title = "Script " + std::to_string(i)});
        }
        QVERIFY(device.runAndWait());
        std::vector<std::size_t> sizes;
        for (const auto& sent : device.network.sent) {
            if (sent.path == "/api/sync/push") {
                sizes.push_back(sent.body["changes"].size());
            }
        }
        QVERIFY((sizes) == ((std::vector<std::size_t>{200, 200, 50})));
        QVERIFY((device.outbox()) == (Json::object()));
        // The debounced run the edits scheduled finds nothing left to push.
        device.network.sent.clear();
        // The debounce that the creates scheduled fires here, but the first run already emptied
        // the outbox.
        device.clock.advance(1500);
        QVERIFY(device.settle());
        QVERIFY((device.network.count("/api/sync/push")) == (0U));
    }

    void withTheNetworkGoneNothingIsAsked()
    {
        SyncDevice device(origin());
        device.account->storeSignIn(account("gil@example.com"));
        // With networkDown set, runs report Offline without sending any request.
        device.networkDown = true;
        QVERIFY(device.runAndWait());
        QVERIFY((device.statusText()) == (std::string("Offline")));
        device.library->createScript({.title = "On the train"});
        device.clock.advance(1500);
        QVERIFY(device.settle());
        // Once a change is waiting, the offline status also says it is saved locally.
        QVERIFY((device.statusText()) == (std::string("Offline · changes saved here")));
        QVERIFY(device.network.sent.empty());

        device.networkDown = false;
        // wake starts a run once the network is back, and that run pushes the waiting change.
        device.sync->wake();
        QVERIFY(device.settle());
        QVERIFY((device.statusText()) == (std::string("Synced · just now")));
        // networkLost sets the status straight to Offline, without a run.
        device.sync->networkLost();
        QVERIFY((device.statusText()) == (std::string("Offline")));
    }

    void anEditDuringAPushStaysQueuedOnTheNewVersion()
    {
        SyncDevice device(origin());
        device.account->storeSignIn(account("hal@example.com"));
        Script script = device.library->createScript({.title = "Live"});
        // runNow starts a push, and the save 1 ms later lands while that push is still out.
        device.sync->runNow();
        device.clock.advance(1);
        script.body = "typed while pushing";
        device.library->saveScript(script);
        QVERIFY(device.settle());
        // The edit stays queued as {false, 1}, based on version 1, the one the in-flight push
        // received. The typed body is kept locally.
        QVERIFY((sync::outboxEntry(device.outbox(), script.id)) ==
                (std::optional<sync::OutboxEntry>({false, 1})));
        QVERIFY((device.script(script.id)->version) == (std::optional<std::int64_t>(1)));
        QVERIFY((device.script(script.id)->body) == (std::string("typed while pushing")));
        // The follow-up push is based on the version the first one got, so it is accepted.
        QVERIFY(device.runAndWait());
        QVERIFY((device.script(script.id)->version) == (std::optional<std::int64_t>(2)));
        QVERIFY((device.outbox()) == (Json::object()));
    }

    void aRefusedChangeGivesWayToTheAccountsCopy()
    {
        const StoredSignIn signIn = account("ivy@example.com");
        SyncDevice desk(origin());
        SyncDevice laptop(origin());
        desk.account->storeSignIn(signIn);
        laptop.account->storeSignIn(signIn);
        Script script = desk.library->createScript({.title = "Shared"});
        QVERIFY(desk.runAndWait());
        QVERIFY(laptop.runAndWait());

        // Both edit version 1; the laptop also pulls past the desk's change before its own push
        // is refused, so the account's copy lies behind its cursor.
        script.body = "desk's words";
        desk.library->saveScript(script);
        QVERIFY(desk.runAndWait());
        Script other = *laptop.script(script.id);
        other.body = "laptop's words";
        laptop.library->saveScript(other);
        // The laptop's push is based on version 1. It starts, then the laptop saves again while it
        // is out.
        laptop.sync->runNow();
        laptop.clock.advance(1);
        other.body = "laptop's words, more";
        laptop.library->saveScript(other);
        QVERIFY(laptop.settle());
        // After the refused run the laptop's copy reads version 0.
        QVERIFY((laptop.script(script.id)->version) == (std::optional<std::int64_t>(0)));

        QVERIFY(laptop.runAndWait());
        // The next run replaces the laptop's words with the account's copy at version 2 and
        // empties the outbox, so the refused edit is dropped.
        QVERIFY((laptop.script(script.id)->body) == (std::string("desk's words")));
        QVERIFY((laptop.script(script.id)->version) == (std::optional<std::int64_t>(2)));
        QVERIFY((laptop.outbox()) == (Json::object()));
    }

    void aRefusedTokenSignsOutQuietlyAndKeepsTheOutbox()
    {
        SyncDevice device(origin());
        const StoredSignIn signIn = account("jo@example.com");
        device.account->storeSignIn(signIn);
        const Script script = device.library->createScript({.title = "Kept here"});
        (void)ApiClient(m_server->port()).post("/api/auth/sign-out", Json::object(), signIn.token);
        QVERIFY(device.runAndWait());
        // The refused token signs the device out and resets the status to its default, but the
        // queued change stays in the outbox.
        QVERIFY(!device.account->signIn());
        QVERIFY((device.account->syncStatus()) == (SyncStatus{}));
        QVERIFY(sync::outboxEntry(device.outbox(), script.id));
    }

    void anUnreachableServiceIsOfflineAndKeepsTheOutbox()
    {
        // No service listens on this port, so every request fails to connect.
        SyncDevice device(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        // The sign-in is made up, since no request ever reaches a service that could check it.
        device.account->storeSignIn(StoredSignIn{"token", {"u1", "kit@example.com", "Kit"}});
        const Script script = device.library->createScript({.title = "Offline"});
        QVERIFY(device.runAndWait());
        // The run is marked offline with an error recorded, not signed out, and the outbox keeps
        // the script.
        QVERIFY((device.account->syncStatus().state) == (SyncStatus::State::offline));
        QVERIFY(device.account->syncStatus().error);
        QVERIFY((device.statusText()) == (std::string("Offline · changes saved here")));
        QVERIFY(sync::outboxEntry(device.outbox(), script.id));
    }

    void twoProcessesMeetThroughTheAccountAndLoseNothingWhileItIsAway()
    {
        // The devices reach the service through a door the test closes and opens again.
        Door door(m_server->port());
        QVERIFY(door.open());
        const QString doorOrigin = QStringLiteral("http://127.0.0.1:%1").arg(door.port());
        const StoredSignIn signIn = account("lou@example.com");
        // Both peers get the same sign-in as a JSON line.
        const std::string signInLine = "signin " + storedSignInToJson(signIn).dump();

        QTemporaryDir a;
        QTemporaryDir b;
        // Each peer has its own temporary folder and store file, so they share nothing but the
        // account.
        Peer desk(a.filePath(QStringLiteral("store.sqlite3")), doorOrigin);
        Peer laptop(b.filePath(QStringLiteral("store.sqlite3")), doorOrigin);
        // Each peer prints "ready" before it takes commands.
        QVERIFY(!desk.await("ready").empty());
        QVERIFY(!laptop.await("ready").empty());
        desk.send(signInLine);
        laptop.send(signInLine);
        // Signing in starts a run on each peer, which reports its status on a "synced " line.
        QVERIFY(says(desk.await("synced "), std::string("synced Synced · just now")));
        QVERIFY(says(laptop.await("synced "), std::string("synced Synced · just now")));

        // Written on the desk: pushed 1.5 s after typing, there at the laptop's next run.
        desk.send("write intro Hello from the desk");
        QVERIFY(says(desk.await("synced "), std::string("synced Synced · just now")));
        QVERIFY(says(laptop.run(), std::string("Synced · just now")));
        QVERIFY((laptop.body("intro")) == (std::string("Hello from the desk")));

        // The service goes away; both keep writing.
        const quint16 doorPort = door.port();
        door.close();
        desk.send("write intro Hello again, edited offline");
        // With the door closed, each peer's debounced run reports Offline with changes saved
        // locally.
        QVERIFY(says(desk.await("synced "), std::string("synced Offline · changes saved here")));
        laptop.send("write outro Goodbye, typed offline");
        QVERIFY(says(laptop.await("synced "), std::string("synced Offline · changes saved here")));

        // Reopening on the same port lets the peers reach the service again at their unchanged
        // origin.
        QVERIFY(door.open(doorPort));
        // The desk's run pushes its intro edit. The laptop's run pushes the outro and pulls the
        // intro. The desk's second run pulls the outro, so both peers end up with both texts.
        QVERIFY(says(desk.run(), std::string("Synced · just now")));
        QVERIFY(says(laptop.run(), std::string("Synced · just now")));
        QVERIFY(says(desk.run(), std::string("Synced · just now")));
        for (Peer* peer : {&desk, &laptop}) {
            QVERIFY((peer->body("intro")) == (std::string("Hello again, edited offline")));
            QVERIFY((peer->body("outro")) == (std::string("Goodbye, typed offline")));
        }
    }
};

QTEST_MAIN(ScriptSyncService)
#include "scriptsync_test.moc"
