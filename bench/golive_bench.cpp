// Going live and steering the program's prompter in another process, measured at the desk:
//  - from "Go live" to the first report of the prompter running (its countdown), the first time
//    (the prompter opens the script's screen) and again on the open screen;
//  - from a desk command (play/pause, jump, text size) to its effect in the next reported state;
// over the local channel between two processes, and through the relay of a tellwave-server on
// 127.0.0.1 with no local road between them. Prints median and p95 in milliseconds.
#include "../tests/app/devices/devicerig.h"
#include "devices/devicechipmodel.h"
#include "devices/liveviewmodel.h"
#include "devices/pairingwindowmodel.h"
#include "store/localsocketstorebus.h"
#include "support/apiclient.h"
#include "support/testserver.h"
#include "system/appfolders.h"
#include "system/appidentity.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace tellwave;
using nlohmann::json;

namespace {

constexpr int kRounds = 12;
// The prompter starts afresh this many times to time go-live from its home.
constexpr int kStarts = 6;

using Samples = std::map<std::string, std::vector<double>>;

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

double nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void report(const char* road, const char* what, std::vector<double> ms)
{
    if (ms.empty()) {
        std::printf("%-6s %-34s no samples\n", road, what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))];
    };
    std::printf("%-6s %-34s n=%-3zu median %7.1f ms  p95 %7.1f ms\n", road, what, ms.size(),
                at(0.5), at(0.95));
}

/// Drives a paired, connected prompter through rounds of go-live and commands.
void measure(const char* road, testing::DeviceWindow& desk, const std::string& deviceId,
             const Script& script, int rounds, Samples& samples)
{
    const auto state = [&]() -> json {
        const auto& table = desk.links->liveStates();
        const auto found = table.find(deviceId);
        return found == table.end() || !found->second.is_object() ? json::object() : found->second;
    };
    const auto phase = [&] { return state().value("phase", std::string()); };
    DeviceChipModel chip;
    chip.attach(desk.links.get());
    LiveViewModel live;
    live.attach(desk.links.get(), deviceId);

    const auto timed = [&](const char* what, const std::function<void()>& act,
                           const std::function<bool()>& effect) {
        const double start = nowMs();
        act();
        if (waitFor(effect, 10000)) {
            samples[what].push_back(nowMs() - start);
        } else {
            std::printf("%s: %s timed out\n", road, what);
        }
    };
    const QString id = QString::fromStdString(script.id);
    for (int round = 0; round < rounds; ++round) {
        timed(
            round == 0 ? "go live (opens the screen)" : "go live (screen open)",
            [&] { chip.goLive(id); }, [&] { return phase() == "countdown"; });
        waitFor([&] { return phase() == "live"; }, 6000);
        for (int step = 0; step < 4; ++step) {
            const std::string before = phase();
            timed(
                "toggle", [&] { live.toggle(); }, [&] { return phase() != before; });
            const int paragraph = step % 2 == 0 ? 3 : 1;
            timed(
                "jump", [&] { live.jump(paragraph); },
                [&] { return state().value("paragraph", -1) == paragraph; });
            const int size = state().value("fontSize", 0);
            timed(
                "size", [&] { step % 2 == 0 ? live.larger() : live.smaller(); },
                [&] { return state().value("fontSize", 0) != size; });
        }
        timed(
            "end", [&] { live.endTake(); }, [&] { return phase() == "ended"; });
    }
}

void reportAll(const char* road, const Samples& samples)
{
    for (const auto& [what, ms] : samples) {
        report(road, what.c_str(), ms);
    }
}

/// Starts the prompter afresh several times (already paired, on its home) and times the first
/// go-live of each start.
void restartAndMeasure(const char* road, QProcess& prompter, testing::DeviceWindow& desk,
                       const std::string& deviceId, const Script& script, Samples& samples)
{
    for (int start = 1; start < kStarts; ++start) {
        prompter.kill();
        prompter.waitForFinished();
        waitFor([&] { return !desk.links->deskLink().bus().isConnected(deviceId); }, 8000);
        prompter.start(QStringLiteral(TELLWAVE_PROMPTER_PEER),
                       {QStringLiteral("/prompter"), QStringLiteral("300")});
        prompter.waitForStarted();
        waitFor([&] { return desk.links->deskLink().bus().isConnected(deviceId); }, 20000);
        // Let the reconnection's library sync land before going live.
        waitFor([] { return false; }, 500);
        measure(road, desk, deviceId, script, 1, samples);
    }
}

void localChannel()
{
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("data"));
    QDir(folder.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(folder.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (folder.path() + QStringLiteral("/run")).toUtf8());
    qputenv("TELLWAVE_API_ORIGIN", "http://127.0.0.1:9");
    QDir().mkpath(dataFolder());
    auto bus = std::make_shared<LocalSocketStoreBus>(
        storeBusFolder(dataFolder() + QLatin1Char('/') + QLatin1String(identity::kStoreFileName)));
    QString error;
    if (!bus->start(&error)) {
        std::printf("local: %s\n", qPrintable(error));
        return;
    }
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
    QProcess prompter;
    prompter.start(QStringLiteral(TELLWAVE_PROMPTER_PEER),
                   {QStringLiteral("/prompter/pair?code=004512"), QStringLiteral("300"),
                    QStringLiteral("--store"), QStringLiteral("tellwave.tab.settings"),
                    QStringLiteral(R"({"mode":"auto"})")});
    if (!prompter.waitForStarted() || !waitFor([&] { return window.bannerDone(); }, 30000)) {
        std::printf("local: the prompter did not pair\n");
        return;
    }
    const std::string deviceId =
        pairedDeviceIds(desk.store->readStored(scriptskeys::kDeskDevices)).front();
    waitFor([&] { return desk.links->deskLink().bus().isConnected(deviceId); }, 10000);
    Samples samples;
    measure("local", desk, deviceId, script, kRounds, samples);
    restartAndMeasure("local", prompter, desk, deviceId, script, samples);
    reportAll("local", samples);
    prompter.kill();
    prompter.waitForFinished();
}

void relay()
{
    server::test::TestServer server;
    server::test::ApiClient api(server.port());
    const std::string token = api.signUp("jo@example.com");
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    // The desk has no local road at all: its channel reaches no other process.
    testing::DeviceWindow desk(testing::makeChannelHub(), testing::kProgramAgent,
                               [&](DeviceLinks::Setup& setup) {
                                   setup.apiOrigin = origin;
                                   setup.token = [token] { return token; };
                               });
    const Script script = desk.library->createSampleScript();
    static_cast<void>(desk.links->deskLink());
    desk.links->syncRelays();

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("data"));
    QDir(folder.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(folder.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("TELLWAVE_API_ORIGIN"), origin);
    QProcess prompter;
    prompter.setProcessEnvironment(env);
    const json signIn = {{"token", token},
                         {"user", {{"id", "u1"}, {"email", "jo@example.com"}, {"name", "Jo"}}}};
    prompter.start(QStringLiteral(TELLWAVE_PROMPTER_PEER),
                   {QStringLiteral("/prompter"), QStringLiteral("300"), QStringLiteral("--store"),
                    QStringLiteral("tellwave.tab.settings"), QStringLiteral(R"({"mode":"auto"})"),
                    QStringLiteral("--store"), QStringLiteral("tellwave.auth"),
                    QString::fromStdString(signIn.dump())});
    // One account: the desk adopts the device when it first hears it through the relay.
    std::string deviceId;
    const bool met =
        prompter.waitForStarted() &&
        waitFor(
            [&] {
                const auto ids = pairedDeviceIds(desk.store->readStored(scriptskeys::kDeskDevices));
                if (!ids.empty()) {
                    deviceId = ids.front();
                }
                return !deviceId.empty() && desk.links->deskLink().bus().isConnected(deviceId);
            },
            30000);
    if (!met) {
        std::printf("relay: the prompter was not heard\n");
        return;
    }
    // The device takes the desk as its pairing when it hears it; give the library time to land.
    waitFor([] { return false; }, 1500);
    Samples samples;
    measure("relay", desk, deviceId, script, kRounds, samples);
    restartAndMeasure("relay", prompter, desk, deviceId, script, samples);
    reportAll("relay", samples);
    prompter.kill();
    prompter.waitForFinished();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    localChannel();
    relay();
    return 0;
}
