// Pairing by code over the channel between windows, then what pairing gives: the desk's scripts
// on the device, commands to it and its live state back, renaming and removal.
#include "devicerig.h"
#include "devices/pairingwindowmodel.h"
#include "devices/pairscreenmodel.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

using namespace tellwave;
using nlohmann::json;
using State = PairScreenModel::State;
using Window = testing::DeviceWindow;
using testing::kProgramAgent;
using testing::makeChannelHub;

class Pairing : public QObject {
    Q_OBJECT

private slots:
    void aDeviceTypesTheDesksCodeConfirmsAndGetsItsScripts()
    {
        auto hub = makeChannelHub();
        Window desk(hub, kProgramAgent);
        Window device(hub, kProgramAgent);
        desk.library->createSampleScript();

        // Random source for the pairing window: each draw returns this value and then adds one, so
        // the codes asserted below are 004512 and, after a pairing, 004513.
        std::uint64_t nextRandom = 1004512;
        PairingWindowModel window;
        window.attach(
            {desk.links.get(), nullptr, QStringLiteral("https://tellwave.app"), {}, [&nextRandom] {
                 return nextRandom++;
             }});
        window.setActive(true);
        // Shown as six digits with leading zeros, and spaced in threes.
        QCOMPARE(window.code(), QStringLiteral("004512"));
        QCOMPARE(window.spacedCode(), QStringLiteral("004 512"));
        QVERIFY(!window.serviceCode());
        QVERIFY(window.codeNote().endsWith(QStringLiteral("Refreshes in 5:00.")));
        // The QR code comes as an inline PNG data address.
        QVERIFY(window.qrImage().toString().startsWith(QStringLiteral("data:image/png;base64,")));
        QVERIFY(window.devices().isEmpty());

        QStringList opened;
        PairScreenModel screen;
        // The device's screen records each address it is told to open.
        screen.attach({device.links.get(), nullptr,
                       [&opened](const QString& address) { opened << address; }});
        screen.openWithCode(QStringLiteral("00451")); // five digits: nothing is tried
        QCOMPARE(screen.state(), State::Enter);
        // Spaces are dropped from typed digits; five remain, so the screen stays in Enter.
        screen.setDigits(QStringLiteral("004 51"));
        QCOMPARE(screen.digits(), QStringLiteral("00451"));
        QCOMPARE(screen.state(), State::Enter);
        // The sixth digit starts the search over the channel at once.
        screen.setDigits(QStringLiteral("004512"));
        QCOMPARE(screen.state(), State::Looking);

        // Confirm comes once the desk holding this code answers; the desk's banner already names
        // the device but is not done.
        QTRY_COMPARE(screen.state(), State::Confirm);
        QCOMPARE(screen.deskName(), QStringLiteral("Linux PC"));
        QCOMPARE(window.bannerName(), QStringLiteral("Studio tablet"));
        QVERIFY(!window.bannerDone());

        // Only confirming writes the pairing: Done on the screen, the banner done, a new code
        // drawn, and the device stored on the desk as the only paired device.
        screen.confirm();
        const std::string deviceId = device.links->prompterLink().bus().selfId();
        QTRY_COMPARE(screen.state(), State::Done);
        QVERIFY(window.bannerDone());
        QCOMPARE(window.code(), QStringLiteral("004513")); // a new code for the next device
        QCOMPARE(pairedDeviceIds(desk.store->readStored(scriptskeys::kDeskDevices)),
                 std::vector<std::string>{deviceId});
        // The screen then opens the prompter page.
        QTRY_COMPARE(opened, QStringList{QStringLiteral("/prompter")});

        // Paired: the desk connects and sends its library, which replaces the device's sample.
        QTRY_VERIFY(desk.links->deskLink().bus().isConnected(deviceId));
        QTRY_COMPARE(device.store->readStored(scriptskeys::kPrompterScripts).size(),
                     std::size_t(1));
        const json deviceScripts = device.store->readStored(scriptskeys::kPrompterScripts);
        QCOMPARE(deviceScripts[0]["id"].get<std::string>(), desk.library->listScripts().front().id);
        // The device's stored pairing records a sync time once the library arrives.
        QVERIFY(readPairing(device.store->readStored(linkkeys::kTabPairing))->lastSync > 0);
        QCOMPARE(window.devices().size(), 1);
        QCOMPARE(window.devices()[0].toMap()[QStringLiteral("status")].toString(),
                 QStringLiteral("Online"));

        // A command from the desk reaches the device's handler; its state comes back.
        json heardCommand;
        // A fallback handler catches the command; removal() unhooks it afterwards.
        const auto removal = device.links->setFallbackCommandHandler([&](const json& command) {
            heardCommand = command;
            return true;
        });
        // The desk sends a raw cmd envelope addressed by the device id.
        desk.links->deskLink().send({{"type", "cmd"},
                                     {"to", deviceId},
                                     {"cmd", {{"action", "golive"}, {"scriptId", "s1"}}}});
        QTRY_VERIFY(heardCommand.is_object() && heardCommand.value("action", "") == "golive");
        // Two reports, live then paused; the wait below is for the second.
        device.links->reportLiveState({{"scriptId", "s1"}, {"body", "Hello."}, {"phase", "live"}});
        device.links->reportLiveState(
            {{"scriptId", "s1"}, {"body", "Hello."}, {"phase", "paused"}});
        QTRY_VERIFY(desk.links->liveStates().contains(deviceId) &&
                    desk.links->liveStates().at(deviceId).value("phase", "") == "paused");
        // Sent without its body the second time, and filled in on the desk.
        QVERIFY(desk.links->liveStates().at(deviceId).value("body", "") == "Hello.");
        removal();

        // Renamed on the desk, the device takes the name; removed, it is unpaired.
        window.rename(QString::fromStdString(deviceId), QStringLiteral("  Kitchen tablet "));
        QTRY_COMPARE(device.links->deviceIdentity().name, std::string("Kitchen tablet"));
        // Removal clears both the device's pairing and the desk's list.
        window.remove(QString::fromStdString(deviceId));
        QTRY_VERIFY(!readPairing(device.store->readStored(linkkeys::kTabPairing)));
        QVERIFY(pairedDeviceIds(desk.store->readStored(scriptskeys::kDeskDevices)).empty());
    }

    void aCodeNoDeskOffersEndsInNotFound()
    {
        auto hub = makeChannelHub();
        Window device(hub, kProgramAgent);
        PairScreenModel screen;
        screen.attach({device.links.get(), nullptr, {}});
        // No desk is on this hub, so the search for 111111 finds nothing: the screen goes from
        // Looking to NotFound within five seconds and stores no pairing.
        screen.setDigits(QStringLiteral("111111"));
        QCOMPARE(screen.state(), State::Looking);
        QTRY_COMPARE_WITH_TIMEOUT(screen.state(), State::NotFound, 5000);
        QVERIFY(!readPairing(device.store->readStored(linkkeys::kTabPairing)));
    }
};

QTEST_MAIN(Pairing)
#include "pairing_test.moc"
