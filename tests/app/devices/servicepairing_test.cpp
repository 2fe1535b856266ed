// Pairing through a real tellwave-server by the service's code, then going live over its relay
// alone: the desk and the device are on no common channel, as on two networks.
#include "../../server/support/testserver.h"
#include "devicerig.h"
#include "devices/devicechipmodel.h"
#include "devices/liveviewmodel.h"
#include "devices/pairingwindowmodel.h"
#include "devices/pairscreenmodel.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

using namespace tellwave;
using nlohmann::json;
using server::test::TestServer;
using State = PairScreenModel::State;

namespace {

/// A window with its own account session against the test server.
struct SignedWindow {
    SignedWindow(const QString& origin, const char* agent)
        : window(testing::makeChannelHub(), agent, [this, origin](DeviceLinks::Setup& setup) {
            setup.apiOrigin = origin;
            setup.token = [this] {
                const auto signIn = rig ? rig->session->signIn() : std::nullopt;
                return signIn ? signIn->token : std::string();
            };
            // The relay's waits are made short so a missed start does not cost seconds.
            setup.relayDelay = [](int) { return std::int64_t(200); };
        })
    {
        rig = std::make_unique<testing::SessionRig>(testing::settingsFor(origin), window.store);
        QObject::connect(rig->session.get(), &AccountSession::signInChanged, window.links.get(),
                         &DeviceLinks::syncRelays);
    }

    testing::DeviceWindow window;
    std::unique_ptr<testing::SessionRig> rig;
};

} // namespace

class ServicePairing : public QObject {
    Q_OBJECT

private slots:
    void theDevicePairsByTheServicesCodeAndGoesLiveOverTheRelay()
    {
        TestServer server;
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        SignedWindow desk(origin, testing::kProgramAgent);
        SignedWindow device(origin, testing::kProgramAgent);

        bool signedUp = false;
        desk.rig->session->signUp(
            QStringLiteral("Jo"), QStringLiteral("jo@example.com"),
            QStringLiteral("a long password"), desk.window.links.get(),
            [&signedUp](const std::optional<ServiceFailure>& failure) { signedUp = !failure; });
        QTRY_VERIFY_WITH_TIMEOUT(signedUp, 10000);
        QVERIFY(desk.rig->session->signIn());

        PairingWindowModel window;
        window.attach({desk.window.links.get(),
                       desk.rig->session.get(),
                       QStringLiteral("https://tellwave.app"),
                       {},
                       [] { return 7; }});
        window.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(window.serviceCode() && window.code().size() == 6, 10000);
        const QString code = window.code();

        PairScreenModel screen;
        screen.attach({device.window.links.get(), device.rig->session.get(), {}});
        screen.setDigits(code);
        QTRY_COMPARE_WITH_TIMEOUT(screen.state(), State::Done, 10000);
        QCOMPARE(screen.deskName(),
                 QString::fromStdString(desk.window.links->deskLink().bus().selfName()));
        // The claim signed the device in to the desk's account.
        QCOMPARE(device.rig->session->signIn()->user.email, std::string("jo@example.com"));

        // They meet over the relay; the desk adopts the device and shows it done.
        const std::string deviceId = device.window.links->prompterLink().bus().selfId();
        QTRY_VERIFY_WITH_TIMEOUT(desk.window.links->deskLink().bus().isConnected(deviceId), 15000);
        QTRY_VERIFY(window.bannerDone());
        QTRY_VERIFY(window.code() != code); // the next code comes from the service
        QCOMPARE(pairedDeviceIds(desk.window.store->readStored(scriptskeys::kDeskDevices)),
                 std::vector<std::string>{deviceId});

        json heard;
        const auto removal =
            device.window.links->setFallbackCommandHandler([&heard](const json& command) {
                heard = command;
                return true;
            });
        DeviceChipModel chip;
        chip.attach(desk.window.links.get());
        QTRY_VERIFY(!chip.goLiveBlocked());
        QVERIFY(chip.goLive(QStringLiteral("s1")));
        QTRY_VERIFY_WITH_TIMEOUT(heard.is_object() && heard.value("action", "") == "golive", 5000);

        LiveViewModel live;
        live.attach(desk.window.links.get(), deviceId);
        device.window.links->reportLiveState({{"scriptId", "s1"},
                                              {"title", "Glass bed"},
                                              {"body", "Hello there."},
                                              {"phase", "countdown"},
                                              {"paragraphs", 1}});
        QTRY_COMPARE_WITH_TIMEOUT(live.viewCase(), LiveViewModel::Case::Connected, 5000);
        QCOMPARE(live.pill(), QStringLiteral("COUNTDOWN"));
        removal();
    }
};

QTEST_MAIN(ServicePairing)
#include "servicepairing_test.moc"
