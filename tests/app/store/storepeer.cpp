// A second process of the program as far as the store is concerned, driven line by line on
// standard input so that tests and benchmarks can watch and write from outside:
//   watch KEY | write KEY JSON | read KEY | quit
// It answers "ready", "watching KEY", "wrote KEY", "value KEY JSON" and, whenever a watched key
// changes, "changed KEY JSON".
#include "store/localsocketstorebus.h"
#include "store/localstore.h"
#include "store/sqlitekeyvaluefile.h"
#include "store/storehub.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: store_peer STORE_FILE BUS_FOLDER\n", stderr);
        return 2;
    }
    using tellwave::LocalStore;
    auto file = std::make_shared<tellwave::SqliteKeyValueFile>(argv[1]);
    auto bus = std::make_shared<tellwave::LocalSocketStoreBus>(QString::fromLocal8Bit(argv[2]));
    if (!bus->start()) {
        return 1;
    }
    tellwave::StoreHub hub(file, bus, [](std::function<void()> task) {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
    });
    std::shared_ptr<LocalStore> store = hub.openWindow();
    std::vector<LocalStore::Unsubscribe> subscriptions;

    std::string pending;
    const auto handle = [&](const std::string& line) {
        const std::size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        const std::size_t keyEnd = rest.find(' ');
        const std::string key = rest.substr(0, keyEnd);
        if (command == "watch") {
            subscriptions.push_back(store->subscribeStored(key, [store, key] {
                say("changed " + key + " " + store->readStored(key, nullptr).dump());
            }));
            say("watching " + key);
        } else if (command == "write" && keyEnd != std::string::npos) {
            store->writeStored(key, LocalStore::Json::parse(rest.substr(keyEnd + 1)), nullptr);
            say("wrote " + key);
        } else if (command == "read") {
            say("value " + key + " " + store->readStored(key, nullptr).dump());
        } else if (command == "quit") {
            QCoreApplication::quit();
        }
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            handle(line);
        }
    });
    say("ready");
    return QCoreApplication::exec();
}
