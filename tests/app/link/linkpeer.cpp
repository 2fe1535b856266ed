// Another process of the program as the link sees it: one link on the store's sockets in a
// folder, printing each peer it connects to; with --echo it answers every message that carries
// a `t` with an "echo" of it (the benchmark's far end); with --relay ORIGIN TOKEN it also talks
// through the account service's relay. Ends by itself after SECONDS.
#include "link/linkchannelhub.h"
#include "link/relaylink.h"
#include "link/windowlink.h"
#include "store/localsocketstorebus.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

using namespace tellwave;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fputs("usage: link_peer FOLDER desk|tab SELF-ID ALLOWED-ID SECONDS [--echo]\n",
                   stderr);
        return 2;
    }
    auto bus = std::make_shared<LocalSocketStoreBus>(args[1]);
    QString error;
    if (!bus->start(&error)) {
        std::fprintf(stderr, "link_peer: %s\n", qPrintable(error));
        return 1;
    }
    const auto post = [](std::function<void()> task) {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
    };
    auto hub = std::make_shared<LinkChannelHub>(post, bus);
    const std::string allowed = args[4].toStdString();
    WindowLink::Setup setup;
    setup.self = {args[2] == QLatin1String("desk") ? LinkRole::desk : LinkRole::tab,
                  args[3].toStdString(), args[3].toStdString(), nullptr};
    setup.allowed = [allowed](std::string_view id) { return id == allowed; };
    setup.channels = hub;
    WindowLink link(std::move(setup));
    auto onConnect = link.bus().onConnect([](const std::string& id, bool reconnect) {
        std::printf("connected %s %d\n", id.c_str(), reconnect ? 1 : 0);
        std::fflush(stdout);
    });
    const bool echo = args.contains(QStringLiteral("--echo"));
    auto onMessage = link.bus().on([&link, echo](const nlohmann::json& message) {
        if (echo && message.contains("t") && message.value("type", "") != "echo") {
            link.send({{"type", "echo"}, {"to", message.value("from", "")}, {"t", message["t"]}});
        }
    });
    std::unique_ptr<RelayLink> relay;
    if (const qsizetype at = args.indexOf(QStringLiteral("--relay"));
        at > 0 && at + 2 < args.size()) {
        RelayLink::Setup relaySetup;
        relaySetup.deviceId = link.bus().selfId();
        relaySetup.apiOrigin = args[at + 1];
        relaySetup.token = [token = args[at + 2].toStdString()] { return token; };
        relay = std::make_unique<RelayLink>(std::move(relaySetup));
        link.bus().addRemote(*relay);
        relay->sync();
    }
    QTimer::singleShot(args[5].toInt() * 1000, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
