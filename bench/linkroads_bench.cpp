// Latency of the link's two roads, as round trips measured at the sender:
//  - the local channel between two processes of the program (the store's sockets), against the
//    link_peer program answering every probe;
//  - the relay through a tellwave-server on 127.0.0.1, between two links of one account.
// Prints p50, p95 and max of the round trip in microseconds; one way is about half.
#include "link/linkchannelhub.h"
#include "link/relaylink.h"
#include "link/windowlink.h"
#include "store/localsocketstorebus.h"
#include "support/apiclient.h"
#include "support/testserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace tellwave;
using nlohmann::json;

namespace {

constexpr int kProbes = 500;

std::int64_t micros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void report(const char* road, std::vector<std::int64_t> rtts)
{
    if (rtts.empty()) {
        std::printf("%s: no answers\n", road);
        return;
    }
    std::sort(rtts.begin(), rtts.end());
    const auto at = [&](double q) {
        return rtts[std::min(rtts.size() - 1, static_cast<std::size_t>(q * rtts.size()))];
    };
    std::printf("%s: %zu round trips, p50 %lld us, p95 %lld us, max %lld us\n", road, rtts.size(),
                static_cast<long long>(at(0.5)), static_cast<long long>(at(0.95)),
                static_cast<long long>(rtts.back()));
}

/// Sends one probe every 4 ms and waits for the answers, bounded in time.
template <typename Send> std::vector<std::int64_t> probe(Send send, std::vector<std::int64_t>& rtts)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kProbes; ++i) {
        send(micros());
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() < 4) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
        }
    }
    while (rtts.size() < static_cast<std::size_t>(kProbes) && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return rtts;
}

void localChannel()
{
    QTemporaryDir folder;
    const QString busFolder = folder.path() + QStringLiteral("/bus");
    QProcess peer;
    peer.start(QStringLiteral(TELLWAVE_LINK_PEER),
               {busFolder, QStringLiteral("tab"), QStringLiteral("bench-tab"),
                QStringLiteral("bench-desk"), QStringLiteral("60"), QStringLiteral("--echo")});
    peer.waitForStarted();
    auto bus = std::make_shared<LocalSocketStoreBus>(busFolder);
    if (!bus->start()) {
        std::puts("local channel: the bus did not start");
        return;
    }
    auto hub = std::make_shared<LinkChannelHub>(
        [](std::function<void()> task) {
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
        },
        bus);
    WindowLink::Setup setup;
    setup.self = {LinkRole::desk, "bench-desk", "Bench", nullptr};
    setup.allowed = [](std::string_view id) { return id == "bench-tab"; };
    setup.channels = hub;
    WindowLink link(std::move(setup));
    std::vector<std::int64_t> rtts;
    auto heard = link.bus().on([&rtts](const json& message) {
        if (message.value("type", "") == "echo") {
            rtts.push_back(micros() - message.value("t", std::int64_t(0)));
        }
    });
    QElapsedTimer waited;
    waited.start();
    while (!link.bus().isConnected("bench-tab") && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    report("local channel between two processes",
           probe(
               [&link](std::int64_t t) {
                   link.send({{"type", "probe"}, {"to", "bench-tab"}, {"t", t}});
               },
               rtts));
    peer.kill();
    peer.waitForFinished();
}

void relay()
{
    server::test::TestServer server;
    server::test::ApiClient api(server.port());
    const std::string token = api.signUp("bench@example.com");
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    const auto make = [&](const char* id) {
        RelayLink::Setup setup;
        setup.deviceId = id;
        setup.apiOrigin = origin;
        setup.token = [token] { return token; };
        return std::make_unique<RelayLink>(setup);
    };
    auto sender = make("bench-a");
    auto echo = make("bench-b");
    std::vector<std::int64_t> rtts;
    echo->setHandler([&echo](std::string_view text, std::int64_t) {
        json message = json::parse(text, nullptr, false);
        if (message.value("type", "") == "probe") {
            message["type"] = "echo";
            echo->send(message.dump());
        }
    });
    sender->setHandler([&rtts](std::string_view text, std::int64_t) {
        const json message = json::parse(text, nullptr, false);
        if (message.value("type", "") == "echo") {
            rtts.push_back(micros() - message.value("t", std::int64_t(0)));
        }
    });
    sender->sync();
    echo->sync();
    QElapsedTimer waited;
    waited.start();
    while ((!sender->isOpen() || !echo->isOpen()) && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    report("relay through a local tellwave-server",
           probe(
               [&sender](std::int64_t t) {
                   sender->send(json{{"type", "probe"}, {"from", "bench-a"}, {"t", t}}.dump());
               },
               rtts));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    localChannel();
    relay();
    return 0;
}
