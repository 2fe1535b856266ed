// The desk and the program's prompter in two processes on one machine, meeting over the local
// channel only: pair by the desk's code, go live with a script, steer it (toggle, jump, mode,
// size) and end the take, each effect read from the state the prompter reports.
#include "devicerig.h"
#include "devices/devicechipmodel.h"
#include "devices/liveviewmodel.h"
#include "devices/pairingwindowmodel.h"
#include "store/localsocketstorebus.h"
#include "system/appfolders.h"
#include "system/appidentity.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

using namespace tellwave;
using nlohmann::json;

class TwoProcesses : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    [[nodiscard]] static const json& reported(const testing::DeviceWindow& desk,
                                              const std::string& id)
    {
        static const json none = json::object();
        const auto& table = desk.links->liveStates();
        const auto found = table.find(id);
        return found == table.end() || !found->second.is_object() ? none : found->second;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QDir(m_folder.path()).mkpath(QStringLiteral("data"));
        QDir(m_folder.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_folder.path() + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        // The prompter's process finds its store and sockets where this one looks for them.
        qputenv("XDG_DATA_HOME", (m_folder.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", (m_folder.path() + QStringLiteral("/run")).toUtf8());
        qputenv("TELLWAVE_API_ORIGIN", "http://127.0.0.1:9");
    }

    void pairGoLiveSteerAndEnd()
    {
        QDir().mkpath(dataFolder());
        const QString storeFile =
            dataFolder() + QLatin1Char('/') + QLatin1String(identity::kStoreFileName);
        auto bus = std::make_shared<LocalSocketStoreBus>(storeBusFolder(storeFile));
        QString error;
        QVERIFY2(bus->start(&error), qPrintable(error));
        auto hub = std::make_shared<LinkChannelHub>(
            [](std::function<void()> task) {
                QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
            },
            bus);
        testing::DeviceWindow desk(hub, testing::kProgramAgent);
        const Script script = desk.library->createSampleScript();

        PairingWindowModel window;
        window.attach({desk.links.get(), nullptr, QStringLiteral("https://tellwave.app"), {}, [] {
                           return 4512;
                       }});
        window.setActive(true);
        QCOMPARE(window.code(), QStringLiteral("004512"));

        QProcess prompter;
        prompter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        prompter.start(QStringLiteral(TELLWAVE_PROMPTER_PEER),
                       {QStringLiteral("/prompter/pair?code=004512"), QStringLiteral("60"),
                        QStringLiteral("--store"), QStringLiteral("tellwave.tab.settings"),
                        QStringLiteral(R"({"mode":"auto"})")});
        QVERIFY(prompter.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(window.bannerDone(), 20000);
        const auto ids = pairedDeviceIds(desk.store->readStored(scriptskeys::kDeskDevices));
        QCOMPARE(ids.size(), std::size_t(1));
        const std::string deviceId = ids.front();
        QTRY_VERIFY_WITH_TIMEOUT(desk.links->deskLink().bus().isConnected(deviceId), 10000);

        DeviceChipModel chip;
        chip.attach(desk.links.get());
        LiveViewModel live;
        live.attach(desk.links.get(), deviceId);
        QSignalSpy ended(&live, &LiveViewModel::takeEnded);
        QTRY_VERIFY(!chip.goLiveBlocked());
        // The device already has the library: the desk sent it on connecting.
        QVERIFY(chip.goLive(QString::fromStdString(script.id)));
        QTRY_VERIFY_WITH_TIMEOUT(reported(desk, deviceId).value("phase", "") == "countdown", 15000);
        QVERIFY(reported(desk, deviceId).value("scriptId", "") == script.id);
        QCOMPARE(live.viewCase(), LiveViewModel::Case::Connected);
        QTRY_VERIFY_WITH_TIMEOUT(reported(desk, deviceId).value("phase", "") == "live", 6000);
        QVERIFY(reported(desk, deviceId).value("mode", "") == "auto");

        live.toggle();
        QTRY_VERIFY_WITH_TIMEOUT(reported(desk, deviceId).value("phase", "") == "paused", 5000);
        live.jump(2);
        QTRY_VERIFY_WITH_TIMEOUT(reported(desk, deviceId).value("paragraph", -1) == 2, 5000);
        const int size = live.fontSize();
        live.larger();
        QTRY_VERIFY_WITH_TIMEOUT(reported(desk, deviceId).value("fontSize", -1) == size + 2, 5000);
        live.setWpm(180);
        QTRY_VERIFY_WITH_TIMEOUT(reported(desk, deviceId).value("wpm", -1) == 180, 5000);
        live.setMode(QStringLiteral("voice"));
        QTRY_VERIFY_WITH_TIMEOUT(reported(desk, deviceId).value("mode", "") == "voice", 5000);
        live.setMode(QStringLiteral("auto"));
        QTRY_VERIFY_WITH_TIMEOUT(reported(desk, deviceId).value("mode", "") == "auto", 5000);
        live.toggle();
        QTRY_VERIFY_WITH_TIMEOUT(reported(desk, deviceId).value("phase", "") == "live", 5000);
        live.endTake();
        QTRY_VERIFY_WITH_TIMEOUT(reported(desk, deviceId).value("phase", "") == "ended", 5000);
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended[0][0].toString(), QString::fromStdString(script.id));

        prompter.kill();
        prompter.waitForFinished();
    }
};

QTEST_MAIN(TwoProcesses)
#include "twoprocess_test.moc"
