#include "tellwaveserver.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

namespace {

// Each relay connection is a file descriptor; the usual soft limit of 1024 is far too low.
void raiseFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tellwave::server;
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto options = parseServerOptions(args, [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
    if (!options) {
        std::cerr << "tellwave-server: " << options.error() << '\n';
        return 2;
    }
    if (options.value().help) {
        std::cout << serverUsage();
        return 0;
    }
    raiseFileLimit();
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before any thread starts, so only the wait below receives them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    TellwaveServer server(options.value());
    auto port = server.start();
    if (!port) {
        std::cerr << "tellwave-server: " << port.error() << '\n';
        return 1;
    }
    const auto& o = options.value();
    std::cout << "tellwave-server listening on " << (o.tlsCert.empty() ? "http://" : "https://")
              << o.host << ':' << port.value() << " ("
              << (o.databaseUrl.empty() ? "SQLite in " + o.dataDir : std::string("PostgreSQL"))
              << ")" << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    std::cout << "tellwave-server stopping" << std::endl;
    server.stop();
    return 0;
}
