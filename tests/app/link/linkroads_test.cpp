// The link's roads: the channel between windows and processes, the relay's connection and its
// waits, and the windows' links meeting through a real tellwave-server on 127.0.0.1.
#include "../account/accountrig.h"
#include "account/accountkeys.h"
#include "account/accountmodule.h"
#include "devices/devicelinks.h"
#include "devices/devicesmodule.h"
#include "link/linkchannelhub.h"
#include "link/linkkeys.h"
#include "link/relaylink.h"
#include "link/relayrules.h"
#include "link/trustlists.h"
#include "link/windowlink.h"
#include "scripts/scriptlibrary.h"
#include "scripts/scriptskeys.h"
#include "scripts/scriptsmodule.h"
#include "shell/nullshellservices.h"
#include "shell/windowcontext.h"
#include "store/localsocketstorebus.h"
#include "support/apiclient.h"
#include "support/relayclient.h"
#include "support/testserver.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>
#include <string>
#include <vector>

using namespace tellwave;
using nlohmann::json;
using server::test::ApiClient;
using server::test::RelayClient;
using server::test::TestServer;

namespace {

std::shared_ptr<LinkChannelHub> queuedHub(std::shared_ptr<ITopicBus> bus = nullptr)
{
    return std::make_shared<LinkChannelHub>(
        [](std::function<void()> task) {
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
        },
        std::move(bus));
}

/// One device: its own store (its own data folder) and its own channel, so that it reaches the
/// others through the relay only.
struct Device {
    Device(const QString& origin, std::string token, std::string agent)
        : store(stores.hub->openWindow())
        , token(std::move(token))
    {
        DeviceLinks::Setup setup;
        setup.store = store;
        setup.platform.userAgent = std::move(agent);
        setup.channels = queuedHub();
        setup.library = std::make_shared<ScriptLibrary>(ScriptLibrary::Setup{store});
        setup.token = [this] { return this->token; };
        setup.apiOrigin = origin;
        setup.screen = [] { return std::optional<ScreenSize>(ScreenSize{1280, 800}); };
        library = setup.library;
        links = std::make_unique<DeviceLinks>(std::move(setup));
    }

    testing::MemoryStores stores;
    std::shared_ptr<LocalStore> store;
    std::string token;
    std::shared_ptr<ScriptLibrary> library;
    std::unique_ptr<DeviceLinks> links;
};

/// The messages a link's handlers get.
struct Heard {
    explicit Heard(WindowLink& link)
        : remove(link.bus().on([this](const json& message) { messages.push_back(message); }))
    {}
    ~Heard() { remove(); }
    Heard(const Heard&) = delete;
    Heard& operator=(const Heard&) = delete;

    [[nodiscard]] int count(const std::string& type) const
    {
        return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const json& m) {
            return m.value("type", "") == type;
        }));
    }

    std::vector<json> messages;
    LinkBus::Unsubscribe remove;
};

constexpr const char* kLinuxProgram = "Mozilla/5.0 (X11; Linux) Tellwave/1.0.0";

} // namespace

class LinkRoads : public QObject {
    Q_OBJECT

private slots:
    void theChannelReachesEveryOtherLinkButNeverTheSender()
    {
        auto hub = queuedHub();
        std::vector<std::unique_ptr<LinkChannel>> channels;
        std::vector<std::vector<json>> heard(3);
        for (int i = 0; i < 3; ++i) {
            channels.push_back(hub->open());
            channels.back()->setReceiver([&heard, i](const json& m) { heard[i].push_back(m); });
        }
        channels[0]->post(json{{"type", "ping"}, {"from", "a"}});
        QVERIFY(heard[1].empty()); // delivered later, never inside the sender's call
        QTRY_COMPARE(heard[1].size(), std::size_t(1));
        QTRY_COMPARE(heard[2].size(), std::size_t(1));
        QVERIFY(heard[2][0]["from"] == "a");

        // A channel closed before its delivery runs gets nothing, and nothing breaks.
        channels[1]->post(json{{"type", "ping"}, {"from", "b"}});
        channels[2].reset();
        QTRY_COMPARE(heard[0].size(), std::size_t(1));
        QTest::qWait(20);
        QCOMPARE(heard[0].size(), std::size_t(1));
        QCOMPARE(heard[2].size(), std::size_t(1));

        hub.reset();
        channels[0]->post(json{{"type", "ping"}}); // after its hub: dropped
    }

    void linkLinesRideTheStoreSocketsBetweenProcesses()
    {
        QTemporaryDir folder;
        auto first = std::make_shared<LocalSocketStoreBus>(folder.path() + "/bus");
        auto second = std::make_shared<LocalSocketStoreBus>(folder.path() + "/bus");
        QVERIFY(first->start());
        QVERIFY(second->start());
        std::vector<std::string> topicLines;
        std::vector<StoreChange> changes;
        second->setTopicReceiver("link",
                                 [&](std::string_view text) { topicLines.emplace_back(text); });
        second->setReceiver([&](const StoreChange& change) { changes.push_back(change); });
        first->setTopicReceiver("link", [](std::string_view) { QFAIL("heard its own line"); });

        first->publishTopic("link", R"({"type":"ping","from":"a"})");
        first->publishTopic("link", "two\nlines"); // would split: dropped
        first->publish(StoreChange{std::string("tellwave.x"), std::string("1")});
        first->publishTopic("other", "not for the link");
        QTRY_COMPARE(changes.size(), std::size_t(1));
        QCOMPARE(topicLines, std::vector<std::string>{R"({"type":"ping","from":"a"})"});
        QCOMPARE(changes[0].key.value_or(""), std::string("tellwave.x"));

        // Through hubs: each process's links hear the other process's, as windows do.
        auto hubA = queuedHub(first);
        auto hubB = queuedHub(second);
        auto a = hubA->open();
        auto b = hubB->open();
        std::vector<json> heardByB;
        b->setReceiver([&](const json& m) { heardByB.push_back(m); });
        a->post(json{{"type", "ping"}, {"from", "desk"}});
        QTRY_COMPARE(heardByB.size(), std::size_t(1));
        QVERIFY(heardByB[0]["from"] == "desk");
    }

    void twoProcessesOnOneMachineHearEachOthersPings()
    {
        QTemporaryDir folder;
        const QString bus = folder.path() + QStringLiteral("/bus");
        QProcess desk;
        QProcess tablet;
        desk.start(QStringLiteral(TELLWAVE_LINK_PEER),
                   {bus, QStringLiteral("desk"), QStringLiteral("desk-1"), QStringLiteral("tab-1"),
                    QStringLiteral("15")});
        tablet.start(QStringLiteral(TELLWAVE_LINK_PEER),
                     {bus, QStringLiteral("tab"), QStringLiteral("tab-1"), QStringLiteral("desk-1"),
                      QStringLiteral("15")});
        QVERIFY(desk.waitForStarted());
        QVERIFY(tablet.waitForStarted());
        QByteArray deskOut;
        QByteArray tabletOut;
        QTRY_VERIFY_WITH_TIMEOUT(
            (deskOut += desk.readAllStandardOutput()).contains("connected tab-1 0") &&
                (tabletOut += tablet.readAllStandardOutput()).contains("connected desk-1 0"),
            10000);
        desk.kill();
        tablet.kill();
        desk.waitForFinished();
        tablet.waitForFinished();
    }

    void processesWithTheirOwnDataMeetThroughTheRelayOnlyWithinOneAccount()
    {
        TestServer server;
        ApiClient api(server.port());
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        const QString jo = QString::fromStdString(api.signUp("jo@example.com"));
        const QString sam = QString::fromStdString(api.signUp("sam@example.com"));
        // Each has a bus folder of its own: no local road between them.
        QTemporaryDir a;
        QTemporaryDir b;
        QTemporaryDir c;
        const auto start = [&](QProcess& process, const QString& folder, const char* role,
                               const char* self, const QString& token) {
            process.start(QStringLiteral(TELLWAVE_LINK_PEER),
                          {folder, QString::fromLatin1(role), QString::fromLatin1(self),
                           QString::fromLatin1(role[0] == 'd' ? "tab-1" : "desk-1"),
                           QStringLiteral("20"), QStringLiteral("--relay"), origin, token});
            return process.waitForStarted();
        };
        QProcess desk;
        QProcess tablet;
        QProcess stranger;
        QVERIFY(start(desk, a.path(), "desk", "desk-1", jo));
        QVERIFY(start(tablet, b.path(), "tab", "tab-1", jo));
        QVERIFY(start(stranger, c.path(), "tab", "tab-1", sam)); // same id, other account
        QByteArray deskOut;
        QByteArray tabletOut;
        QTRY_VERIFY_WITH_TIMEOUT(
            (deskOut += desk.readAllStandardOutput()).contains("connected tab-1 0") &&
                (tabletOut += tablet.readAllStandardOutput()).contains("connected desk-1 0"),
            10000);
        QTest::qWait(1500); // a few more pings
        QCOMPARE(stranger.readAllStandardOutput(), QByteArray());
        QCOMPARE(deskOut.count("connected"), 1);
        for (QProcess* process : {&desk, &tablet, &stranger}) {
            process->kill();
            process->waitForFinished();
        }
    }

    void relayWaitsGrowAndStartAgainAfterAnOpen()
    {
        QWebSocketServer relay(QStringLiteral("stand-in"), QWebSocketServer::NonSecureMode);
        QVERIFY(relay.listen(QHostAddress::LocalHost, 0));
        const quint16 port = relay.serverPort();
        QList<QWebSocket*> accepted;
        connect(&relay, &QWebSocketServer::newConnection, this,
                [&] { accepted << relay.nextPendingConnection(); });

        std::string token = "t1";
        RelayLink::Setup setup;
        setup.deviceId = "desk-1";
        setup.apiOrigin = QStringLiteral("http://127.0.0.1:%1").arg(port);
        setup.token = [&token] { return token; };
        // A hundredth of the real waits; their order is what is checked here.
        setup.delay = [](int failures) { return relayReconnectDelay(failures) / 100; };
        RelayLink link(setup);
        QSignalSpy opened(&link, &RelayLink::opened);
        QSignalSpy closed(&link, &RelayLink::closed);
        link.sync();
        QTRY_COMPARE(opened.count(), 1);
        QTRY_COMPARE(accepted.size(), 1);
        QCOMPARE(accepted[0]->requestUrl().query(), QStringLiteral("token=t1&device=desk-1"));

        relay.close();
        accepted[0]->close();
        QTRY_VERIFY_WITH_TIMEOUT(closed.count() >= 5, 5000);
        QList<qint64> waits;
        for (int i = 0; i < 5; ++i) {
            waits << closed[i][0].toLongLong();
        }
        QCOMPARE(waits, (QList<qint64>{10, 20, 50, 100, 100}));

        QVERIFY(relay.listen(QHostAddress::LocalHost, port));
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 2, 5000);
        closed.clear();
        accepted.last()->close();
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(closed[0][0].toLongLong(), 10); // the open started the waits afresh
        QTRY_COMPARE(opened.count(), 3);

        // Signing out closes it, and nothing follows.
        token.clear();
        link.sync();
        QVERIFY(!link.isOpen());
        QVERIFY(!link.reconnectPending());
        QTest::qWait(150);
        QCOMPARE(opened.count(), 3);

        // Signing in opens it at once, with the new token; the same token again changes nothing.
        token = "t2";
        link.sync();
        QTRY_COMPARE(opened.count(), 4);
        QVERIFY(accepted.last()->requestUrl().query().startsWith(QStringLiteral("token=t2&")));
        link.sync();
        QTest::qWait(50);
        QCOMPARE(opened.count(), 4);
    }

    void devicesOfOneAccountMeetThroughTheRelayAndOthersHearNothing()
    {
        TestServer server;
        ApiClient api(server.port());
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        Device desk(origin, api.signUp("jo@example.com"), kLinuxProgram);
        Device tablet(origin, api.signUp("jo@example.com"), kLinuxProgram);
        Device stranger(origin, api.signUp("sam@example.com"), kLinuxProgram);
        desk.library->createSampleScript();

        WindowLink& deskLink = desk.links->deskLink();
        WindowLink& tabLink = tablet.links->prompterLink();
        WindowLink& strangerLink = stranger.links->deskLink();
        Heard tabHeard(tabLink);
        Heard strangerHeard(strangerLink);
        const std::string deskId = deskLink.bus().selfId();
        const std::string tabId = tabLink.bus().selfId();

        // Pairing by account: each adopts the other from its pings, then they are connected and
        // the desk sends its whole library.
        QTRY_VERIFY_WITH_TIMEOUT(deskLink.bus().isConnected(tabId), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tabLink.bus().isConnected(deskId), 10000);
        const json devices = desk.store->readStored(scriptskeys::kDeskDevices);
        QCOMPARE(pairedDeviceIds(devices), std::vector<std::string>{tabId});
        QVERIFY(devices[0]["model"] == "Linux PC");
        QVERIFY(devices[0]["name"] == "Studio tablet");
        const auto pairing = readPairing(tablet.store->readStored(linkkeys::kTabPairing));
        QVERIFY(pairing);
        QCOMPARE(pairing->deskId, deskId);
        QCOMPARE(pairing->deskName, std::string("Linux PC"));
        QTRY_COMPARE(tabHeard.count("sync"), 1);
        QCOMPARE(tabHeard.messages.back()["scripts"].size(), std::size_t(1));

        // A save on the desk reaches the connected device as it happens.
        Script script = desk.library->listScripts().front();
        script.title = "Changed";
        desk.library->saveScript(script);
        QTRY_COMPARE(tabHeard.count("upsert"), 1);

        // Another account heard nothing at all.
        QCOMPARE(strangerHeard.messages.size(), std::size_t(0));
        QVERIFY(strangerLink.bus().getSnapshot()->peers.empty());
        QVERIFY(pairedDeviceIds(stranger.store->readStored(scriptskeys::kDeskDevices)).empty());

        // Frames that are not link messages change nothing.
        const auto before = deskLink.snapshot();
        const std::size_t heardBefore = tabHeard.messages.size();
        RelayClient raw(server.port(), desk.token, "raw-device");
        raw.send("not json {");
        raw.send("[1,2,3]");
        raw.send(R"({"type":"sync","from":")" + deskId + R"(","to":"someone-else"})");
        raw.send(R"({"type":"ping","from":"ghost","role":"desk","name":"Ghost"})");
        QTest::qWait(400);
        QCOMPARE(tabHeard.messages.size(), heardBefore);
        QVERIFY(deskLink.snapshot() == before);
        QVERIFY(tabLink.bus().peer("ghost") == nullptr); // the device is paired already

        // The device unpairs itself: the desk drops its record and forgets the peer (and, both
        // being on one account, adopts it again at its next ping).
        bool dropped = false;
        const auto watch = desk.store->subscribeStored(scriptskeys::kDeskDevices, [&] {
            dropped = dropped ||
                      !isPairedDevice(desk.store->readStored(scriptskeys::kDeskDevices), tabId);
        });
        tabLink.sendRaw(json{{"type", "unpair"}, {"to", deskId}});
        QTRY_VERIFY(dropped);
        watch();
    }

    void aSignInInAnotherWindowOpensTheRelayAtOnce()
    {
        TestServer server;
        ApiClient api(server.port());
        const QByteArray origin = QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toUtf8();
        qputenv("TELLWAVE_API_ORIGIN", origin);
        testing::MemoryStores stores;
        auto window = [&stores] {
            WindowContext::Setup setup;
            setup.store = stores.hub->openWindow();
            setup.services = std::make_unique<NullShellServices>();
            setup.platform.userAgent = kLinuxProgram;
            auto ctx = std::make_unique<WindowContext>(std::move(setup));
            AccountModule().setupWindow(*ctx);
            ScriptsModule().setupWindow(*ctx);
            DevicesModule().setupWindow(*ctx);
            return ctx;
        };
        auto deskWindow = window();
        auto otherWindow = window();
        DeviceLinks& links = windowLinks(*deskWindow);
        links.setShellLink(LinkRole::desk);
        RelayLink* relay = links.relay(links.deskLink().bus().selfId());
        QVERIFY(relay);
        QVERIFY(!relay->isOpen());
        QVERIFY(!relay->reconnectPending()); // signed out: no relay, nothing scheduled

        StoredSignIn signIn;
        signIn.token = api.signUp("kim@example.com");
        signIn.user = AccountUser{"u", "kim@example.com", "Kim"};
        windowAccount(*otherWindow).storeSignIn(signIn);
        QTRY_VERIFY_WITH_TIMEOUT(relay->isOpen(), 5000);

        windowAccount(*otherWindow).storeSignIn(std::nullopt);
        QTRY_VERIFY(!relay->isOpen());
        QVERIFY(!relay->reconnectPending());
        qunsetenv("TELLWAVE_API_ORIGIN");
    }
};

QTEST_MAIN(LinkRoads)
#include "linkroads_test.moc"
